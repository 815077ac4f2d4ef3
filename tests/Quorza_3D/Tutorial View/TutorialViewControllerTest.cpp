#include "Tutorial View/TutorialViewController.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraGlobeSpinAnimation.h"
#include "Camera/MapCameraLookAtAnimation.h"
#include "Camera/MapCameraOrbitAnimation.h"
#include "Controls/PageControl.h"
#include "Map.h"
#include "Math/Constants.h"
#include "QtTestApplication.h"
#include "ui_TutorialView.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <typeinfo>

namespace quorza {
namespace {

struct RecordingDelegate : TutorialViewDelegate {
    int started = 0;
    int finished = 0;
    void tutorialDidStart(TutorialViewController &) override { ++started; }
    void tutorialDidFinish(TutorialViewController &) override { ++finished; }
};

// Runs the event loop until `done` holds, within a generous bound so a fault fails rather than hangs.
bool runUntil(const std::function<bool()> &done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A tutorial over a map without a window (camera and frame loop only) and a stand-in for the
// map's widget.
// A base, so that the application exists before the fixture's widgets are made.
struct QtApplicationFirst {
    QtApplicationFirst() { ensureQtApplication(); }
};

struct TutorialFixture : testing::Test, QtApplicationFirst {

    void runSeconds(double seconds) {
        for (int frame = 0; frame < qRound(seconds * 30); ++frame)
            map.update(1.0 / 30);
    }
    qz::LatLon centre() const { return map.camera().cartographicPosition(); }

    qz::Map map{{}, 800, 600};
    QWidget mapInput;
    RecordingDelegate delegate;
    TutorialViewController tutorial{[this] { return &map.camera(); }, &mapInput, delegate};
};

TEST_F(TutorialFixture, FourSlidesEachWithItsTextAndCameraMove) {
    struct Case {
        const char *title;
        const std::type_info &animation;
        // Where the camera looks, how high it is and how far tilted at least, once the move has run
        // for four seconds.
        double lat, lon, heightInEarthRadii, minTilt;
    };
    const Case cases[] = {
        {"Welcome to Quorza 3D", typeid(qz::MapCameraGlobeSpinAnimation), 40.830437, NAN, 3, 0},
        {"Change your perspective", typeid(qz::MapCameraLookAtAnimation), 51.470022, -0.454295, 0.01, 0},
        {"Thousands of airports & locations", typeid(qz::MapCameraOrbitAnimation), 51.470022, -0.454295, 0.01,
         30},
        {"You're ready for takeoff!", typeid(qz::MapCameraLookAtAnimation), 40.830437, -28.828125, 2, 0},
    };
    map.update(1.0 / 30);
    for (int slide = 0; slide < TutorialViewController::SLIDE_COUNT; ++slide) {
        const Case &c = cases[slide];
        SCOPED_TRACE(c.title);
        tutorial.showSlide(slide, false);
        EXPECT_EQ(tutorial.ui().slideTitleLabel->text(), c.title);
        EXPECT_FALSE(tutorial.ui().slideTextLabel->text().isEmpty());
        EXPECT_EQ(tutorial.ui().pageControl->currentPage(), slide);
        ASSERT_TRUE(map.camera().animation());
        const qz::MapCameraAnimation &animation = *map.camera().animation();
        EXPECT_EQ(typeid(animation), c.animation);
        const double startLon = centre().lon();
        runSeconds(4);
        EXPECT_NEAR(centre().lat(), c.lat, 0.05);
        if (std::isnan(c.lon))
            // The spin turns the globe about its axis, north kept up: 2° a second.
            EXPECT_NEAR(std::abs(centre().lon() - startLon), 8, 0.5);
        else
            EXPECT_NEAR(centre().lon(), c.lon, 0.05);
        // Never beyond the camera's own ceiling.
        const double height =
            std::min(c.heightInEarthRadii, map.camera().maxCameraHeight() / qz::EARTH_RADIUS);
        EXPECT_NEAR(map.camera().heightAboveEarth() / qz::EARTH_RADIUS, height, height * 1e-3);
        EXPECT_GE(map.camera().tilt(), c.minTilt);
    }
}

TEST_F(TutorialFixture, SkipStopsTheSpinAndGivesTheMapItsInputBack) {
    tutorial.resize(800, 600);
    tutorial.show();
    EXPECT_EQ(delegate.started, 1);
    EXPECT_FALSE(mapInput.isEnabled());
    ASSERT_TRUE(map.camera().animation());

    tutorial.handleSkip();
    EXPECT_FALSE(map.camera().animation());
    EXPECT_TRUE(mapInput.isEnabled());
    // The card leaves first; then the main screen hears of the end, once.
    ASSERT_TRUE(runUntil([&] { return delegate.finished > 0; }));
    tutorial.handleSkip();
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_EQ(delegate.started, 1);
}

TEST_F(TutorialFixture, NextFadesToTheFollowingSlideAndEndsAfterTheLast) {
    tutorial.resize(800, 600);
    tutorial.show();
    tutorial.showSlide(2, false);
    tutorial.handleNextSlide();
    EXPECT_EQ(tutorial.currentSlide(), 3);
    EXPECT_EQ(tutorial.ui().pageControl->currentPage(), 3);
    ASSERT_TRUE(
        runUntil([&] { return tutorial.ui().slideTitleLabel->text() == "You're ready for takeoff!"; }));

    // Past the last slide the texts stay and the tutorial ends.
    tutorial.handleNextSlide();
    EXPECT_TRUE(tutorial.isFinishing());
    EXPECT_EQ(tutorial.ui().slideTitleLabel->text(), "You're ready for takeoff!");
    EXPECT_FALSE(map.camera().animation());
    EXPECT_TRUE(runUntil([&] { return delegate.finished == 1; }));
}

} // namespace
} // namespace quorza
