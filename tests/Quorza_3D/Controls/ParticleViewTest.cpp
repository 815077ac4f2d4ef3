/*
 * Checks the falling particle overlay: starting it builds an emitter with one cell for each
 * colour, and advancing it by hand stands in for the passing of time. Type, intensity and colours
 * are set before the start, and the cells are then compared with them. Stopping ends the births
 * but lets the particles in the air live out their time.
 */
#include "Controls/ParticleView.h"

#include "QtTestApplication.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace quorza {
namespace {

using Type = ParticleView::ParticleType;

class ParticleViewTest : public testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }
};

TEST_F(ParticleViewTest, IntensityScalesEveryCell) {
    // The figures are base values times the intensity. Snow at 0.8 has a birth rate of 6 * 0.8 =
    // 4.8 and a lifetime of 14 * 0.8 = 11.2. Snow and confetti share their bases except for the
    // velocity range, which is 20 for snow and 80 for confetti.
    struct Case {
        Type type;
        float intensity;
        float birthRate, lifetime, velocity, velocityRange, spin, spinRange, scaleRange, scaleSpeed;
    } cases[] = {
        {Type::snow, 0.8f, 4.8f, 11.2f, 280, 16, 2.8f, 3.2f, 0.8f, -0.08f},
        {Type::confetti, 0.5f, 3, 7, 175, 40, 1.75f, 2, 0.5f, -0.05f},
        {Type::confetti, 1, 6, 14, 350, 80, 3.5f, 4, 1, -0.1f},
    };
    for (const Case &c : cases) {
        ParticleView view;
        view.resize(400, 300);
        view.type = c.type;
        view.intensity = c.intensity;
        view.start();
        ASSERT_TRUE(view.emitter());
        EXPECT_EQ(view.emitter()->cells.size(), 5u) << "one cell per default colour";
        for (const auto &cell : view.emitter()->cells) {
            EXPECT_FLOAT_EQ(cell.birthRate, c.birthRate);
            EXPECT_FLOAT_EQ(cell.lifetime, c.lifetime);
            EXPECT_FLOAT_EQ(cell.lifetimeRange, 0);
            EXPECT_FLOAT_EQ(cell.velocity, c.velocity);
            EXPECT_FLOAT_EQ(cell.velocityRange, c.velocityRange);
            EXPECT_FLOAT_EQ(cell.spin, c.spin);
            EXPECT_FLOAT_EQ(cell.spinRange, c.spinRange);
            EXPECT_FLOAT_EQ(cell.scaleRange, c.scaleRange);
            EXPECT_FLOAT_EQ(cell.scaleSpeed, c.scaleSpeed);
            EXPECT_EQ(cell.contents, c.type);
        }
        // The emitter's position is its middle, so a view 400 wide has it at 200.
        EXPECT_EQ(view.emitter()->position, QPointF(200, 0)) << "a line along the top edge";
        EXPECT_EQ(view.emitter()->width, 400);
    }
}

TEST_F(ParticleViewTest, DefaultsAndOneCellPerColour) {
    ParticleView view;
    EXPECT_FLOAT_EQ(view.intensity, 0.5f);
    EXPECT_EQ(view.type, Type::confetti);
    EXPECT_FALSE(view.isActive());
    ASSERT_EQ(view.colors.size(), 5u);
    EXPECT_EQ(view.colors[0], QColor::fromRgbF(0.95f, 0.40f, 0.27f));
    EXPECT_EQ(view.colors[4], QColor::fromRgbF(0.58f, 0.39f, 0.55f));
    // Replacing the five default colours before the start leaves a single cell.
    view.colors = {Qt::white};
    view.start();
    EXPECT_TRUE(view.isActive());
    EXPECT_EQ(view.emitter()->cells.size(), 1u);
    EXPECT_EQ(view.emitter()->cells[0].color, QColor(Qt::white));
}

TEST_F(ParticleViewTest, ParticlesInFlightFallOnAfterStop) {
    ParticleView view;
    view.resize(800, 2000);
    view.type = Type::snow;
    view.intensity = 0.8f;
    view.colors = {Qt::white};
    view.start();
    // Sixty frames make two seconds, in which 4.8 * 2 = 9.6 births are due; asking for at least 8
    // leaves room for rounding and chance.
    for (int frame = 0; frame < 60; ++frame)
        view.advance(1 / 30.0);
    const std::size_t born = view.particleCount();
    EXPECT_GE(born, 8u) << "4.8 a second for two seconds";

    view.stop();
    EXPECT_FALSE(view.isActive());
    EXPECT_EQ(view.emitter()->birthRate, 0) << "the emitter stays, without births";
    view.advance(1 / 30.0);
    // One more frame after the stop neither adds a particle nor takes one away.
    EXPECT_EQ(view.particleCount(), born) << "still falling";
    // Another 360 frames are 12 seconds, longer than the lifetime of 11.2, so even the last
    // particle born has run out.
    for (int frame = 0; frame < 30 * 12; ++frame)
        view.advance(1 / 30.0);
    EXPECT_EQ(view.particleCount(), 0u) << "gone once their lifetime is over";
}

TEST_F(ParticleViewTest, ClicksPassThroughToTheViewsBelow) {
    QWidget window;
    window.resize(200, 200);
    // The window owns both children through their parent pointer, so they are not deleted here.
    auto *button = new QPushButton("below", &window);
    button->setGeometry(0, 0, 200, 200);
    auto *overlay = new ParticleView(&window);
    overlay->setGeometry(window.rect());
    // The overlay covers the whole button and lies on top, so the button can be found only if the
    // overlay lets the mouse through.
    overlay->raise();
    // The window is shown first because childAt finds visible children only.
    window.show();
    EXPECT_EQ(window.childAt(100, 100), button);
}

} // namespace
} // namespace quorza
