#pragma once

#include "Detail Views/CompanionAppLink.h"
#include "Detail Views/DetailViewController.h"
#include "Detail Views/PlaneDetails.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/Location/Geocoder.h"

#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

namespace Ui {
class SantaDetailView;
}

namespace quorza {

class SettingsManager;

// The detail panel's content while Santa's sleigh is selected, laid out by SantaDetailView.ui:
// speed, altitude and heading in the user's units, the sleigh's flight number and registration,
// and over which place Santa is now (looked up offline, again every minute). While it shows, snow
// falls over the whole window and the sleigh's music loops. Main thread.
class SantaDetailViewController : public DetailViewController {
    Q_OBJECT
public:
    static constexpr int LOCATION_INTERVAL_MS = 60 * 1000;
    static constexpr float SNOW_INTENSITY = 0.8f;

    struct Environment {
        // Must outlive the panel.
        SettingsManager &settings;
        // The offline geocoder's places.
        std::filesystem::path placesFile;
        // The music loop; none (or a missing file) keeps the panel silent.
        std::optional<std::filesystem::path> music = musicFile();
        CompanionAppLink::Opener opener = CompanionAppLink::desktopOpener();
    };

    // "santa_loop.mp3" of the program's resources; none when it is not there.
    static std::optional<std::filesystem::path> musicFile();

    SantaDetailViewController(PlaneDetails details, Environment environment, QWidget *parent = nullptr);
    ~SantaDetailViewController() override;

    // Refills the texts from the sleigh's latest details.
    void updateStaticValues(const PlaneDetails &details);
    // Asks the geocoder where the sleigh is; the answer sets the location line.
    void updateLocation();
    // The location line for a reverse-geocoding answer; none (the line keeps its text) after an
    // error or without an answer.
    static std::optional<QString> locationText(const std::vector<qz::Placemark> &placemarks, bool failed);

    const Ui::SantaDetailView &ui() const { return *ui_; }
    QMediaPlayer *backgroundMusicPlayer() const { return backgroundMusicPlayer_.get(); }
    const QTimer &locationTimer() const { return locationTimer_; }

public slots:
    // Hands the sleigh's flight to the companion app (or its store page).
    void showInQuorza();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void viewWillAppear();
    void viewWillDisappear();
    void startMusic();

    std::unique_ptr<Ui::SantaDetailView> ui_;
    Environment environment_;
    PlaneDetails details_;
    qz::OperationQueue geocodingQueue_;
    qz::Geocoder geocoder_;
    QTimer locationTimer_;
    std::unique_ptr<QAudioOutput> audioOutput_;
    std::unique_ptr<QMediaPlayer> backgroundMusicPlayer_;
};

} // namespace quorza
