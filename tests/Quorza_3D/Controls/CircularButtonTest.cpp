/*
 * Checks the round controls by what they paint and report: the gradient button is grabbed into an
 * image and sampled at single pixels, template images are searched for their tint, and the compass
 * is asked for the heading it would name.
 */
#include "Controls/ButtonImage.h"
#include "Controls/CompassButton.h"
#include "Controls/GradientCircularButton.h"

#include "Math/Constants.h"
#include "QtTestApplication.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

namespace quorza {
namespace {

struct ControlsFixture : testing::Test {
    // Qt needs its application object before any widget or pixmap is made, and the fixture is
    // constructed before the test body runs.
    ControlsFixture() { ensureQtApplication(); }
};

// Within a few levels per channel: the disc is antialiased and the gradient sampled near its ends.
void expectColor(const QImage &image, QPoint point, QColor expected, int tolerance = 24) {
    const QColor actual = image.pixelColor(point);
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << point.x() << "," << point.y();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << point.x() << "," << point.y();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << point.x() << "," << point.y();
}

TEST_F(ControlsFixture, GradientButtonIsARoundDiscFromItsFirstToItsLastColour) {
    GradientCircularButton button;
    button.setCheckable(true);
    button.resize(44, 44);
    button.setSelectedBackgroundColor(QColor(72, 139, 244));
    button.setColorGradient({QColor(230, 121, 168), QColor(174, 51, 232)});
    button.applyGradient();

    QImage image = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Rows 1 and 42 of 44 lie just inside the disc at the top and bottom, so the gradient must run
    // downwards.
    expectColor(image, {22, 1}, QColor(230, 121, 168));
    expectColor(image, {22, 42}, QColor(174, 51, 232));
    // Round: the corners are left to what lies under the button.
    EXPECT_GT(std::abs(image.pixelColor(1, 1).blue() - 232) + std::abs(image.pixelColor(1, 1).red() - 174),
              60);

    // The checked state replaces the gradient with one flat colour, which is why a tolerance of 4
    // is enough here.
    button.setChecked(true);
    image = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectColor(image, {22, 1}, QColor(72, 139, 244), 4);
}

TEST_F(ControlsFixture, TemplateImagesTakeTheirTintAndUnknownImagesAreNull) {
    const QColor grey(142, 142, 147);
    const QImage image =
        ButtonImage::render("focus-mode", {22, 22}, 2, grey).toImage().convertToFormat(QImage::Format_ARGB32);
    // A size of 22 points at a scale of 2 gives 44 pixels a side.
    ASSERT_EQ(image.size(), QSize(44, 44));
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) {
                // Only fully opaque pixels are compared, as those at the edges are blended.
                ++drawn;
                expectColor(image, {x, y}, grey, 1);
            }
    // Without this count an empty image would pass, because no pixel would have been compared.
    EXPECT_GT(drawn, 50);
    EXPECT_TRUE(ButtonImage::render("no-such-image", {22, 22}, 1).isNull());
    for (const char *name : {"follow", "focus-mode", "3d", "share", "ar", "location", "compass-needle",
                             "menu", "back", "next", "close"})
        EXPECT_TRUE(ButtonImage::exists(name)) << name;
}

TEST_F(ControlsFixture, CompassNamesTheHeadingAtTheTopOfTheScreen) {
    // The heading is -90 minus the angle, brought into 0 to 359 and rounded. An angle of 0 gives
    // -90, so 270; -135 gives 45. At -89.6 the result is -0.4, which must come out as 0 and not
    // 360.
    struct Case {
        double angleDegrees;
        int heading;
    };
    // North up the screen is -90°; north to the right means the view looks west.
    for (const Case &c : {Case{-90, 0}, Case{0, 270}, Case{90, 180}, Case{180, 90}, Case{-180, 90},
                          Case{-135, 45}, Case{-90.4, 0}, Case{-89.6, 0}})
        EXPECT_EQ(CompassButton::headingDegrees(c.angleDegrees * qz::DEG2RAD), c.heading) << c.angleDegrees;

    CompassButton compass;
    // A first angle that is not north makes sure the tooltip follows the second call.
    compass.setAngle(0);
    compass.setAngle(-90 * qz::DEG2RAD);
    EXPECT_TRUE(compass.toolTip().contains(QString::fromUtf8("heading 0°")))
        << compass.toolTip().toStdString();
}

} // namespace
} // namespace quorza
