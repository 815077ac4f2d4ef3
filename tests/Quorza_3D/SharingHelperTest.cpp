/*
 * Checks the text and the picture that SharingHelper prepares for sharing a view of the map. The
 * text cases run over markers with different names and altitudes. The picture is composed from
 * plain colours, so that single pixels tell whether the logo plate, the panel or the bare map lies
 * at a point.
 */
#include "SharingHelper.h"

#include "HeadlessMapFixture.h"
#include "PlaneMarker.h"
#include "QtTestApplication.h"

namespace quorza {
namespace {

class SharingHelperTest : public HeadlessMapFixture {
protected:
    // The QPixmap used below needs a Qt application, so it is made before the test body runs.
    void SetUp() override {
        HeadlessMapFixture::SetUp();
        ensureQtApplication();
    }
    // The position is at 9144 metres, which is 30000 feet, while the altitude is set on its own;
    // the expected texts follow the latter.
    std::shared_ptr<PlaneMarker> plane(std::optional<std::string> flightNo,
                                       std::optional<std::string> callsign, std::optional<double> altitude) {
        auto marker =
            std::make_shared<PlaneMarker>(map(), 1, qz::ModelSet(), "a", qz::LatLon(50, 8, 9144), 0);
        marker->flightNo = std::move(flightNo);
        marker->callsign = std::move(callsign);
        marker->motion().altitude = altitude;
        return marker;
    }
};

TEST_F(SharingHelperTest, TheTextNamesAnAircraftWithANameAndAnAltitude) {
    const QString plain = "I'm using Quorza 3D to track aircraft #QZ3D";
    struct Case {
        std::optional<std::string> flightNo, callsign;
        std::optional<double> altitude;
        QString expected;
    };
    // 35000.6 is cut to 35000, not rounded up. An empty flight number counts as missing and the
    // callsign steps in; without any name or without an altitude the plain text is used.
    const Case cases[] = {
        {"BA117", "BAW117", 35000.6, "BA117 spotted at 35000ft in Quorza 3D! #QZ3D"},
        {"", "BAW117", 1200, "BAW117 spotted at 1200ft in Quorza 3D! #QZ3D"},
        {std::nullopt, std::nullopt, 35000, plain},
        {"BA117", std::nullopt, std::nullopt, plain},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SharingHelper::shareText(plane(c.flightNo, c.callsign, c.altitude).get()), c.expected);
    EXPECT_EQ(SharingHelper::shareText(nullptr), plain);
}

TEST_F(SharingHelperTest, ThePictureIsTheMapWithThePanelAndTheLogo) {
    EXPECT_FALSE(SharingHelper::compose(QImage(), 1, QPixmap(), QPoint(), nullptr));

    // A 2x map of 400 × 300 points, all sea blue.
    QImage snapshot(800, 600, QImage::Format_RGB32);
    const QColor sea(10, 60, 160);
    snapshot.fill(sea);
    QPixmap panel(100, 50);
    panel.fill(Qt::red);
    const auto bare = SharingHelper::compose(snapshot, 2, panel, QPoint(20, 200), nullptr);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->image.size(), snapshot.size());
    EXPECT_EQ(bare->text, "I'm using Quorza 3D to track aircraft #QZ3D");
    // The logo's plate sits at the top centre, 15 points down; no panel without a selection.
    EXPECT_NE(bare->image.pixelColor(400, 2 * 20), sea);
    EXPECT_EQ(bare->image.pixelColor(400, 2 * 60), sea);
    // Points double to pixels. The panel would cover points 20 to 120 across and 200 to 250 down,
    // so (40, 220) lies inside it.
    EXPECT_EQ(bare->image.pixelColor(2 * 40, 2 * 220), sea);

    const auto selected = plane("BA117", std::nullopt, 35000);
    const auto withPanel = SharingHelper::compose(snapshot, 2, panel, QPoint(20, 200), selected.get());
    ASSERT_TRUE(withPanel);
    EXPECT_EQ(withPanel->image.pixelColor(2 * 40, 2 * 220), QColor(Qt::red));
    // Point 130 is just past the panel's right edge at 120, which shows that the panel is scaled
    // with the map but no wider.
    EXPECT_EQ(withPanel->image.pixelColor(2 * 130, 2 * 220), sea);
    EXPECT_EQ(withPanel->text, "BA117 spotted at 35000ft in Quorza 3D! #QZ3D");
}

} // namespace
} // namespace quorza
