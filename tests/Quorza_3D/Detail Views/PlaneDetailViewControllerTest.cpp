/*
 * Builds the real panel and checks its labels, the visible route views, the pixels of the progress
 * bar, the track button and the airline logo. The environment supplies airports, settings, an
 * address for logos and an Opener that only records links, so no app is started. Logos come from a
 * local server, or from addresses that fail on purpose, and logoFinished tells when an attempt is
 * over. Some tests also save a picture of the window in the working directory.
 */
#include "Detail Views/PlaneDetailViewController.h"

#include "Airports/AirportManager.h"
#include "Controls/UIImageViewAligned.h"
#include "Detail Views/DetailContainerView.h"
#include "Detail Views/DetailViewImages.h"
#include "NetworkManager.h"
#include "Platform/Bundle.h"
#include "Platform/UserDefaults.h"
#include "QtTestApplication.h"
#include "SettingsManager.h"
#include "StandinServer.h"
#include "ui_PlaneDetailView.h"

#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorza {
namespace {

// 2026-12-14 08:00:00 UTC.
constexpr double MORNING = 1797235200;

constexpr const char *CATALOGUE = R"([
  ["London Heathrow Airport", "London", "United Kingdom", "LHR", "EGLL", "51.4706", "-0.461941", "1", "large_airport", "1"],
  ["John F Kennedy International Airport", "New York", "United States", "JFK", "KJFK", "40.639801", "-73.7789", "1", "large_airport", "1"]
])";

// Answers every path under /junk with bytes that are no image.
class JunkService : public qz::StandinService {
public:
    bool matches(std::string_view path) const override { return path.starts_with("/junk/"); }
    // The status is 200, so only the failure to decode the bytes can tell the panel that this is
    // no logo.
    qz::StandinResponse respond(const qz::StandinRequest &) override {
        return qz::StandinResponse::text(200, "this is no image");
    }
};

// A transatlantic flight 60 % of the way, expected 20 minutes late.
PlaneDetails sampleFlight() {
    PlaneDetails details;
    details.flightNo = "BA117";
    details.registration = "G-XWBA";
    details.callsign = "BAW117";
    details.airlineICAO = "BAW";
    details.speed = 488;
    details.altitude = 37000;
    details.heading = 287.4;
    // A point 60 % along the way between the two airports of the catalogue, so the progress comes
    // out at 0.6.
    details.coordinate = qz::LatLon(51.4706, -0.461941).interpolate(qz::LatLon(40.639801, -73.7789), 0.6);
    details.hasHadInitialMetadataUpdate = true;
    details.metadata = nlohmann::json{{"aircraftName", "Airbus A350-1000"},
                                      {"airline", {{"name", "Speedbird Airways"}, {"icao", "BAW"}}},
                                      {"statusData",
                                       {{"depSchdUTC", MORNING},
                                        {"depActUTC", MORNING + 600},
                                        {"arrSchdUTC", MORNING + 8 * 3600},
                                        {"arrEstUTC", MORNING + 8 * 3600 + 1200},
                                        {"depOffset", 0},
                                        {"arrOffset", -5 * 3600},
                                        {"departureApt", "LHR"},
                                        {"arrivalApt", "JFK"}}}};
    return details;
}

struct PlaneDetailViewControllerTest : testing::Test {
    // A directory for each process, so that runs side by side do not share settings; TearDown
    // removes it with all it holds. It is declared before the defaults, which take a path inside
    // it.
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("quorza-panel-" + std::to_string(::getpid()));
    qz::Bundle bundle{{}};
    AirportManager airports{bundle};
    SettingsManager settings{nullptr};
    std::shared_ptr<qz::UserDefaults> defaults = std::make_shared<qz::UserDefaults>(home / "settings.json");
    NetworkManager network{defaults, "1"};
    std::vector<std::string> opened;

    void SetUp() override {
        ensureQtApplication();
        airports.loadAirports(CATALOGUE);
    }
    void TearDown() override { std::filesystem::remove_all(home); }

    // The open callback captures the fixture, so a panel made from it must not outlive the
    // fixture. Every link counts as having an app, so the first scheme tried is the one recorded.
    PlaneDetailViewController::Environment environment(std::string logoEndpoint = {}) {
        return {airports,
                settings,
                network,
                std::move(logoEndpoint),
                CompanionAppLink::Opener{[](const QUrl &) { return true; },
                                         [this](const QUrl &url) {
                                             opened.push_back(url.toString().toStdString());
                                             return true;
                                         }},
                QTimeZone(3600)};
    }

    // A panel shown in its container over a dark window, once the container has slid in.
    struct Shown {
        // The window owns the container and, through it, the panel; keep it alive for as long as
        // the panel pointer is used.
        std::unique_ptr<QWidget> window;
        PlaneDetailViewController *panel;
    };
    Shown showInContainer(const PlaneDetails &details, std::string logoEndpoint = {}) {
        auto window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        window->setPalette(QPalette(QColor(11, 21, 38)));
        auto *container = new DetailContainerView(window.get());
        auto *panel = new PlaneDetailViewController(details, environment(std::move(logoEndpoint)));
        container->setContent(panel);
        // Just tall enough for the container with a margin above and below it. The content goes in
        // first because the size hint depends on it.
        window->resize(480, container->sizeHint().height() + 2 * DetailContainerView::MARGIN);
        window->show();
        container->setShown(true);
        EXPECT_TRUE(waitForSignal(container, &DetailContainerView::shownChanged));
        return {std::move(window), panel};
    }

    // The window as the user sees it, at `scale` pixels per point, written beside the test.
    static QImage render(QWidget &window, double scale, const std::string &name) {
        // The image has size * scale pixels, and the device pixel ratio makes the painter work in
        // points, so a scale of 2 draws the same layout in finer detail.
        QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        window.render(&image);
        image.save(QString::fromStdString(name));
        return image;
    }
};

TEST_F(PlaneDetailViewControllerTest, ShowsTheFlightAndColoursItsProgressByTheArrival) {
    auto [window, panel] = showInContainer(sampleFlight());

    const Ui::PlaneDetailView &ui = panel->ui();
    EXPECT_EQ(ui.flightNoValueLabel->text(), "BA117");
    EXPECT_EQ(ui.typeValueLabel->text(), "Airbus A350-1000");
    EXPECT_EQ(ui.depAptCityLabel->text(), "London");
    EXPECT_EQ(ui.depTimeLabel->text(), "08:10 UTC");
    // The estimate is 08:00 + 8 hours + 1200 seconds = 16:20 UTC, and five hours back makes it
    // 11:20.
    EXPECT_EQ(ui.arrTimeLabel->text(), QString::fromUtf8("11:20 UTC\u22125"));
    EXPECT_EQ(ui.speedValueLabel->text(), "488kts");
    EXPECT_TRUE(ui.routeContainerView->isVisible());
    EXPECT_FALSE(ui.noRouteContainerView->isVisible());

    // The bar's middle pixel is the late arrival's red, at both densities.
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage image = render(*window, scale, "plane-detail-" + std::to_string(int(scale)) + "x.png");
        // Widget positions are in points, so the bar is mapped to the window first and its centre
        // is multiplied by the scale to find the pixel.
        const QRect bar(ui.progressBar->mapTo(window.get(), QPoint()), ui.progressBar->size());
        EXPECT_NEAR(bar.width(), 0.6 * ui.progressBarContainer->width(),
                    0.05 * ui.progressBarContainer->width());
        const QColor middle = image.pixelColor((QPointF(bar.center()) * scale).toPoint());
        EXPECT_EQ(middle, QColor(203, 37, 41));
    }

    // A refresh with the arrival on time turns it green; the user's units apply at once.
    settings.setSpeedUnit(SpeedUnit::kmh);
    PlaneDetails onTime = sampleFlight();
    // With the estimate gone the arrival has only its schedule, which counts as on time.
    onTime.metadata->at("statusData").erase("arrEstUTC");
    panel->updateStaticValues(onTime);
    // 488 * 1.852 = 903.8, rounded to 904. The #3cdf7e looked for next is the green 60, 223, 126.
    EXPECT_EQ(ui.speedValueLabel->text(), "904km/h");
    EXPECT_EQ(ui.progressBar->styleSheet().contains("#3cdf7e"), true)
        << ui.progressBar->styleSheet().toStdString();

    // The companion app gets the flight.
    ui.trackButton->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "qzquorza://?flight=BAW117");
}

TEST_F(PlaneDetailViewControllerTest, LoadingAndMissingRouteStates) {
    PlaneDetails details = sampleFlight();
    // Metadata absent and no update received yet: the panel waits and does not claim that there is
    // no route.
    details.metadata.reset();
    details.hasHadInitialMetadataUpdate = false;
    auto [window, panel] = showInContainer(details);
    EXPECT_TRUE(panel->ui().routeLoadingContainerView->isVisible());
    EXPECT_FALSE(panel->ui().routeContainerView->isVisible());
    EXPECT_EQ(panel->ui().typeValueLabel->text(), QString::fromUtf8("\u2013"));

    // The update has now arrived but names no airports, so the same panel changes from loading to
    // no route.
    details.metadata = nlohmann::json{{"statusData", nullptr}};
    details.hasHadInitialMetadataUpdate = true;
    panel->updateStaticValues(details);
    EXPECT_FALSE(panel->ui().routeLoadingContainerView->isVisible());
    EXPECT_TRUE(panel->ui().noRouteContainerView->isVisible());
    render(*window, 1, "plane-detail-no-route.png");
}

TEST_F(PlaneDetailViewControllerTest, ALogoThatFailsLeavesThePlaceholder) {
    qz::StandinConfig config;
    config.cacheDirectory.clear();
    config.flightData.aircraftJSON = QZ_STANDIN_FIXTURES "/aircraft.json";
    qz::StandinServer standin(config);
    standin.addService(std::make_shared<JunkService>());
    ASSERT_TRUE(standin.start());

    const QImage placeholder = DetailViewImages::logoPlaceholder();
    struct Case {
        const char *name;
        std::string endpoint;
        const char *airline;
        bool loaded;
    };
    // The first case is turned down for its code, the second gets an answer that does not decode,
    // the third finds no server, and the last succeeds. BAW fails twice before it succeeds, so a
    // failure must not be remembered as the result for that airline.
    const Case cases[] = {
        {"a code the service refuses", standin.url(), "b@d!", false},
        {"an answer that is no image", standin.url() + "/junk", "BAW", false},
        {"nobody listening", "http://127.0.0.1:1", "BAW", false},
        {"the service's logo", standin.url(), "BAW", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlaneDetails details = sampleFlight();
        details.airlineICAO = c.airline;
        PlaneDetailViewController panel(details, environment(c.endpoint));
        std::optional<bool> finished;
        // Connecting after construction is in time because the signal comes from the event loop,
        // which runs inside waitForSignal.
        QObject::connect(&panel, &PlaneDetailViewController::logoFinished,
                         [&](bool loaded) { finished = loaded; });
        ASSERT_TRUE(waitForSignal(&panel, &PlaneDetailViewController::logoFinished));
        EXPECT_EQ(finished, c.loaded);
        EXPECT_EQ(panel.ui().airlineImageView->image() != placeholder, c.loaded);
    }

    // Shown again at once from memory, without asking the service.
    standin.stop();
    auto again = showInContainer(sampleFlight(), standin.url());
    EXPECT_NE(again.panel->ui().airlineImageView->image(), placeholder);
    render(*again.window, 2, "plane-detail-logo-2x.png");

    // A panel closed while its logo is on the way takes no harm from the late answer.
    PlaneDetails other = sampleFlight();
    other.airlineICAO = "DLH";
    // Deleted straight after construction, with the request just begun; processing events then
    // gives a late callback the chance to reach the dead panel. DLH is an airline no case has
    // loaded, so memory cannot answer for it.
    delete new PlaneDetailViewController(other, environment("http://127.0.0.1:1"));
    QApplication::processEvents();
}

} // namespace
} // namespace quorza
