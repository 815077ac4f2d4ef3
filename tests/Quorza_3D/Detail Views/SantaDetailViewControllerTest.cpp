/*
 * Exercises the Santa panel: its value labels, the line that says where he is, the snow over the
 * window and the track button. The fixture injects settings, the place data and an optional music
 * file, plus an Opener whose first callback refuses every link, so that the app never takes the
 * flight. During each test a Qt message handler collects warnings and worse, which lets the snow
 * test require that missing music is passed over without a word.
 */
#include "Detail Views/SantaDetailViewController.h"

#include "Detail Views/DetailContainerView.h"
#include "Platform/Dispatch/MainQueue.h"
#include "QtTestApplication.h"
#include "SettingsManager.h"
#include "ui_SantaDetailView.h"

#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

namespace quorza {
namespace {

const std::filesystem::path PLACES = std::filesystem::path(QZ_APP_RESOURCES) / "places.bin";

// Messages above debug level that the panel printed while a test ran.
std::vector<QString> &loudMessages() {
    // Lives outside the fixture because the message handler is a plain function pointer: its
    // lambda cannot capture, so it has to reach the list through a function.
    static std::vector<QString> messages;
    return messages;
}

struct SantaDetailViewControllerTest : testing::Test {
    SettingsManager settings{nullptr};
    std::vector<std::string> asked, opened;
    QtMessageHandler previousHandler = nullptr;

    void SetUp() override {
        ensureQtApplication();
        loudMessages().clear();
        // The handler is global to the process, so the earlier one is kept and TearDown puts it
        // back; otherwise later tests would go on writing here.
        previousHandler =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type != QtDebugMsg && type != QtInfoMsg)
                    loudMessages().push_back(text);
            });
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    SantaDetailViewController::Environment
    environment(std::optional<std::filesystem::path> music = std::nullopt) {
        return {settings, PLACES, std::move(music),
                CompanionAppLink::Opener{[this](const QUrl &url) {
                                             asked.push_back(url.toString().toStdString());
                                             return false;
                                         },
                                         [this](const QUrl &url) {
                                             opened.push_back(url.toString().toStdString());
                                             return true;
                                         }}};
    }

    static PlaneDetails sleighOver(qz::LatLon where) {
        PlaneDetails details;
        details.flightNo = "HO2412";
        details.registration = "N0RTH";
        details.callsign = "SANTA1";
        details.altitude = 35000;
        details.heading = 359.6;
        details.coordinate = where;
        return details;
    }
};

TEST_F(SantaDetailViewControllerTest, ShowsTheSleighsValuesInTheUsersUnits) {
    struct Case {
        std::optional<double> speed;
        SpeedUnit speedUnit;
        AltitudeUnit altitudeUnit;
        std::optional<std::string> flightNo;
        const char *speedText, *altitudeText, *flightNoText;
    } cases[] = {
        {std::nullopt, SpeedUnit::knots, AltitudeUnit::feet, "HO2412", "0kts", "35000ft", "HO2412"},
        {450, SpeedUnit::kmh, AltitudeUnit::meters, std::nullopt, "833km/h", "10668m", "-"},
        {450, SpeedUnit::mph, AltitudeUnit::feet, "HO2412", "518mph", "35000ft", "HO2412"},
    };
    for (const Case &c : cases) {
        settings.setSpeedUnit(c.speedUnit);
        settings.setAltitudeUnit(c.altitudeUnit);
        PlaneDetails details = sleighOver(qz::LatLon(0, -160));
        details.speed = c.speed;
        details.flightNo = c.flightNo;
        SantaDetailViewController panel(details, environment());
        const Ui::SantaDetailView &ui = panel.ui();
        // An unknown speed shows as 0 and a missing flight number as a hyphen; 450 knots are 833
        // km/h or 518 mph. The heading of 359.6 rounds to 360 and is not wrapped to 0.
        EXPECT_EQ(ui.speedValueLabel->text(), c.speedText);
        EXPECT_EQ(ui.altitudeValueLabel->text(), c.altitudeText);
        EXPECT_EQ(ui.headingValueLabel->text(), QStringLiteral("360°"));
        EXPECT_EQ(ui.flightNoValueLabel->text(), c.flightNoText);
        EXPECT_EQ(ui.regValueLabel->text(), "N0RTH");
        EXPECT_EQ(ui.airlineValueLabel->text(), QStringLiteral("\U0001F385 Air"));
        EXPECT_EQ(ui.flightNoTitleLabel->text(), "Flight no.");
        // In milliseconds, so the location timer fires once a minute; it must be running as soon
        // as the panel exists.
        EXPECT_EQ(panel.locationTimer().interval(), 60000);
        EXPECT_TRUE(panel.locationTimer().isActive());
    }
}

TEST_F(SantaDetailViewControllerTest, TheLocationLineFollowsTheGeocodersFirstAnswer) {
    qz::Placemark country, place, nameless;
    country.country = "Japan";
    country.name = "Tokyo";
    place.name = "Longyearbyen";
    // A country wins over a name, and a name over the general line. No placemarks, or a failed
    // lookup even with placemarks, gives no text at all, which is not the same as an empty one.
    struct Case {
        std::vector<qz::Placemark> placemarks;
        bool failed;
        std::optional<QString> text;
    } cases[] = {
        {{country, place}, false, QStringLiteral("Santa is delivering \U0001F381s over Japan")},
        {{place}, false, QStringLiteral("Santa's current location: Longyearbyen")},
        {{nameless}, false, QStringLiteral("Santa's on his way to deliver more presents!")},
        {{}, false, std::nullopt},
        {{country}, true, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SantaDetailViewController::locationText(c.placemarks, c.failed), c.text);

    // The real geocoder, asked when the panel opens.
    SantaDetailViewController panel(sleighOver(qz::LatLon(35.6895, 139.6917)), environment());
    QLabel *line = panel.ui().locationLabel;
    // Waits up to 500 rounds of 10 ms, about five seconds. Qt's events and the app's main queue
    // are both served by hand, since no event loop runs here to deliver the answer.
    for (int i = 0; i < 500 && line->text().isEmpty(); ++i) {
        QCoreApplication::processEvents();
        qz::MainQueue::shared().drain();
        QThread::msleep(10);
    }
    EXPECT_EQ(line->text(), QStringLiteral("Santa is delivering \U0001F381s over Japan"));
}

TEST_F(SantaDetailViewControllerTest, SnowFallsOverTheWindowWhileThePanelShowsAndMissingMusicIsSilent) {
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(QColor(11, 21, 38)));
    window.resize(600, 500);
    auto *container = new DetailContainerView(&window);
    // The path points to no file, so the panel has to come up without a player.
    auto *panel = new SantaDetailViewController(
        sleighOver(qz::LatLon(0, 0)), environment(std::filesystem::path("/nonexistent/santa_loop.mp3")));
    container->setContent(panel);
    window.show();
    container->setShown(true);
    ASSERT_TRUE(panel->isVisible());
    // A guarded pointer turns null when the overlay is deleted, which is how the checks below see
    // it go.
    const QPointer<ParticleView> snow = panel->particleView();
    ASSERT_TRUE(snow);
    // The overlay is a child of the window, not of the panel, so it can cover the whole window;
    // hiding the panel would not hide it by itself.
    EXPECT_EQ(snow->parentWidget(), &window);
    EXPECT_EQ(snow->geometry(), window.rect());
    EXPECT_TRUE(snow->isActive());
    EXPECT_EQ(snow->type, ParticleView::ParticleType::snow);
    EXPECT_EQ(snow->colors, std::vector<QColor>{Qt::white});
    EXPECT_FLOAT_EQ(snow->intensity, 0.8f);
    EXPECT_FALSE(panel->backgroundMusicPlayer()) << "silent without the music";

    window.resize(800, 700);
    EXPECT_EQ(snow->geometry(), window.rect()) << "it follows the window";
    // Three seconds of snowfall, left beside the test to look at.
    for (int frame = 0; frame < 90; ++frame)
        snow->advance(1 / 30.0);
    // The frames are advanced by hand, 90 steps of 1/30 second, so the test need not wait for real
    // time.
    EXPECT_GT(snow->particleCount(), 5u);
    window.grab().save(QStringLiteral(QZ_TEST_OUTPUT "/santa-panel.png"));

    panel->hide();
    EXPECT_FALSE(snow) << "removed as the panel goes";
    panel->show();
    ASSERT_TRUE(panel->particleView());
    EXPECT_NE(panel->particleView(), snow.data()) << "a fresh overlay each time";

    const QPointer<ParticleView> second = panel->particleView();
    // Replacing the content takes the panel away with no call to hide() here; the overlay has to
    // go by this path as well.
    container->setContent(nullptr);
    EXPECT_FALSE(second) << "and when the panel is replaced";
    // front() is evaluated only when the check fails, that is, when the list is not empty.
    EXPECT_TRUE(loudMessages().empty()) << loudMessages().front().toStdString();
}

TEST_F(SantaDetailViewControllerTest, TheButtonTriesOnlyTheCompanionAppThenItsStorePage) {
    PlaneDetails details = sleighOver(qz::LatLon(0, 0));
    SantaDetailViewController panel(details, environment());
    panel.ui().trackButton->click();
    // Only the qzquorza scheme is asked about; the free app's scheme is not tried. The refusal
    // then leads to the store page.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "qzquorza://?flight=SANTA1");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CompanionAppLink::storePageURL().toString().toStdString());

    // Without a callsign there is no flight to hand over, so not even the store page opens.
    details.callsign.reset();
    SantaDetailViewController withoutCallsign(details, environment());
    asked.clear();
    opened.clear();
    withoutCallsign.ui().trackButton->click();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(opened.empty());
}

} // namespace
} // namespace quorza
