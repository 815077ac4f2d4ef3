/*
 * Drives the presenter through changes of selection: select() sets the map's marker and passes it
 * to update(), which opens, refreshes, replaces or closes the panel in the container. While one
 * aircraft stays selected, update() rewrites the texts only if the marker's needsStaticValueUpdate
 * flag is set, and clears the flag; refresh() rewrites them regardless. The tests also check that
 * a closed panel lets go of its marker.
 */
#include "Detail Views/PlaneDetailPresenter.h"

#include "Airports/AirportManager.h"
#include "Detail Views/DetailContainerView.h"
#include "HeadlessMapFixture.h"
#include "NetworkManager.h"
#include "PlaneMarker.h"
#include "Platform/UserDefaults.h"
#include "QtTestApplication.h"
#include "Renderer/Model/MarkerManager.h"
#include "SettingsManager.h"

#include <QPointer>
#include <unistd.h>

namespace quorza {
namespace {

constexpr double T = 1'800'000'000;

// The panel over a window, driven as the main window drives it: with the map's selection.
class PlaneDetailPresenterTest : public HeadlessMapFixture {
protected:
    // Qt widgets need the application object, so it is ensured before the window is made. The
    // container is a child of the window and is deleted with it, hence the raw pointer.
    void SetUp() override {
        HeadlessMapFixture::SetUp();
        ensureQtApplication();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        container = new DetailContainerView(window.get());
        presenter = std::make_unique<PlaneDetailPresenter>(
            *container, PlaneDetailViewController::Environment{airports, settings, network, {}});
        window->show();
    }
    // The selection and the markers leave the map while it still exists. The presenter goes before
    // the window because it was built on a reference to the container, which dies with the window.
    void TearDown() override {
        map().setSelectedMarker(nullptr);
        map().markerManager().removeMarkers(added, false);
        presenter.reset();
        window.reset();
        std::filesystem::remove(defaultsFile);
        HeadlessMapFixture::TearDown();
    }

    // Remembers each marker so that TearDown can take it off the map, even if the test has stopped
    // at a failed assertion.
    std::shared_ptr<PlaneMarker> makeMarker(const std::string &identifier) {
        auto marker =
            std::make_shared<PlaneMarker>(map(), 1, qz::ModelSet(), identifier, qz::LatLon(50, 8, 9144), T);
        map().markerManager().addMarkers({marker});
        added.push_back(marker);
        return marker;
    }

    void select(const std::shared_ptr<qz::Marker> &marker) {
        map().setSelectedMarker(marker);
        presenter->update(map().selectedMarker());
    }

    QString shownFlightNumber() const { return presenter->panel()->content().flightNoText; }

    // The process id keeps test runs going on at the same time from sharing one file. It is
    // declared before the network manager, whose defaults are built from it.
    std::filesystem::path defaultsFile =
        std::filesystem::temp_directory_path() / ("qz-presenter-" + std::to_string(getpid()) + ".json");
    qz::Bundle emptyBundle{{}};
    AirportManager airports{emptyBundle};
    SettingsManager settings{nullptr};
    NetworkManager network{std::make_shared<qz::UserDefaults>(defaultsFile), "1"};
    // Made once the test has its application.
    std::unique_ptr<QWidget> window;
    DetailContainerView *container = nullptr;
    std::unique_ptr<PlaneDetailPresenter> presenter;
    std::vector<std::shared_ptr<qz::Marker>> added;
};

TEST_F(PlaneDetailPresenterTest, SelectingAnAircraftOpensItsPanelWhichFollowsItsNewsAndClosesOnDeselection) {
    auto a = makeMarker("a");
    a->flightNo = "BA117";
    a->motion().speed = 480;
    select(a);
    ASSERT_TRUE(presenter->panel());
    EXPECT_TRUE(container->isShown());
    EXPECT_EQ(shownFlightNumber(), "BA117");
    EXPECT_FALSE(a->needsStaticValueUpdate());

    // Values change without news: the panel keeps its texts until the marker asks.
    a->flightNo = "BA118";
    presenter->update(map().selectedMarker());
    EXPECT_EQ(shownFlightNumber(), "BA117");
    a->setNeedsStaticValueUpdate(true);
    presenter->update(map().selectedMarker());
    EXPECT_EQ(shownFlightNumber(), "BA118");
    EXPECT_FALSE(a->needsStaticValueUpdate());

    // Another aircraft gets a panel of its own.
    auto b = makeMarker("b");
    b->flightNo = "LH400";
    QPointer<PlaneDetailViewController> first = presenter->panel();
    select(b);
    EXPECT_NE(presenter->panel(), first.data());
    EXPECT_EQ(shownFlightNumber(), "LH400");
    EXPECT_EQ(presenter->shownMarker(), b);

    select(nullptr);
    EXPECT_FALSE(container->isShown());
    EXPECT_FALSE(presenter->panel());
    // The presenter's panel is null at once, while the container is checked for its content only
    // after the slide out has ended.
    ASSERT_TRUE(waitForSignal(container, &DetailContainerView::shownChanged));
    EXPECT_FALSE(container->containingVC());
}

TEST_F(PlaneDetailPresenterTest, AnAircraftThatLeavesTheFeedClosesItsPanelAndIsNotKept) {
    auto a = makeMarker("a");
    select(a);
    ASSERT_TRUE(presenter->panel());

    // What the plane manager does with an aircraft the world's list no longer names.
    map().markerManager().removeMarkers({a}, true);
    presenter->update(map().selectedMarker());
    EXPECT_FALSE(container->isShown());
    std::weak_ptr<PlaneMarker> gone = a;
    // The fixture's list and the local pointer are the test's own owners. Once both are dropped,
    // the weak pointer expires only if neither the map nor the presenter still holds the marker.
    added.clear();
    a.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(presenter->shownMarker());
    presenter->update(map().selectedMarker());
    EXPECT_FALSE(presenter->panel());
}

TEST_F(PlaneDetailPresenterTest, NewUnitsShowAtOnce) {
    auto a = makeMarker("a");
    a->motion().speed = 100;
    a->motion().altitude = 1000;
    select(a);
    ASSERT_TRUE(presenter->panel());
    EXPECT_EQ(presenter->panel()->content().speedText, "100kts");
    settings.setSpeedUnit(SpeedUnit::kmh);
    settings.setAltitudeUnit(AltitudeUnit::meters);
    presenter->refresh();
    // 100 * 1.852 = 185.2 and 1000 * 0.3048 = 304.8, rounded to 185 and 305. The marker's flag was
    // not set, so the new texts are due to refresh() alone.
    EXPECT_EQ(presenter->panel()->content().speedText, "185km/h");
    EXPECT_EQ(presenter->panel()->content().altitudeText, "305m");
    select(nullptr);
    presenter->refresh(); // closed: nothing to write
}

TEST_F(PlaneDetailPresenterTest, TheWindowNamesTheFlightByTheBestNameItHas) {
    struct Case {
        std::optional<std::string> flightNo, callsign, registration;
        std::string expected;
    };
    // Flight number first, then callsign, then registration; an empty flight number is passed over
    // like a missing one.
    const Case cases[] = {
        {"BA117", "BAW117", "G-XWBA", "BA117"},
        {std::nullopt, "BAW117", "G-XWBA", "BAW117"},
        {"", std::nullopt, "G-XWBA", "G-XWBA"},
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    auto a = makeMarker("a");
    select(a);
    for (const Case &c : cases) {
        a->flightNo = c.flightNo;
        a->callsign = c.callsign;
        a->registration = c.registration;
        // The name follows the marker at each call: its fields change here with no update() in
        // between.
        EXPECT_EQ(presenter->shownFlightName(), c.expected);
    }
    select(nullptr);
    EXPECT_EQ(presenter->shownFlightName(), "");
}

} // namespace
} // namespace quorza
