/*
 * Fills the panel for Santa's sleigh and runs the effects that go with it. Values arrive through
 * updateStaticValues, which keeps a copy in details_; a repeating timer sends the coordinate from
 * that copy to the geocoder, whose answer rewrites the location line. Show and hide events start
 * and stop the snow and the music through viewWillAppear and viewWillDisappear, while the timer
 * runs from construction on, whether or not the panel is visible.
 */
#include "Detail Views/SantaDetailViewController.h"

#include "Detail Views/PlaneDetailContent.h"
#include "Platform/Bundle.h"
#include "SettingsManager.h"
#include "ui_SantaDetailView.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMainWindow>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QtDebug>

namespace quorza {

std::optional<std::filesystem::path> SantaDetailViewController::musicFile() {
    return qz::Bundle::main().url("santa_loop", "mp3");
}

// The geocoder is built from the members because the environment parameter has been moved from by
// then; this relies on environment_ and geocodingQueue_ being declared before geocoder_ in the
// class.
SantaDetailViewController::SantaDetailViewController(PlaneDetails details, Environment environment,
                                                     QWidget *parent)
    : DetailViewController(parent), ui_(std::make_unique<Ui::SantaDetailView>()),
      environment_(std::move(environment)), details_(std::move(details)), geocodingQueue_("santa-geocoding"),
      geocoder_(environment_.placesFile, geocodingQueue_) {
    ui_->setupUi(this);
    ui_->trackButton->setText(tr("Track in Quorza"));
    ui_->trackButton->setToolTip(tr("Follow Santa in the Quorza 2D flight tracker"));
    connect(ui_->trackButton, &QPushButton::clicked, this, &SantaDetailViewController::showInQuorza);
    // The timer dies with the panel, so a tick never finds the panel gone.
    locationTimer_.setInterval(LOCATION_INTERVAL_MS);
    connect(&locationTimer_, &QTimer::timeout, this, &SantaDetailViewController::updateLocation);
    locationTimer_.start();
    updateStaticValues(details_);
    // The first tick comes only after a full interval of 60,000 ms, so the first lookup is
    // requested here.
    updateLocation();
}

SantaDetailViewController::~SantaDetailViewController() {
    // A panel replaced by another is deleted without being hidden first.
    viewWillDisappear();
}

void SantaDetailViewController::updateStaticValues(const PlaneDetails &details) {
    // updateLocation and showInQuorza read this copy later, so a new coordinate reaches the
    // location line at the next tick, not here.
    details_ = details;
    Ui::SantaDetailView &ui = *ui_;
    setValueTitles(ui);

    ui.speedValueLabel->setText(
        PlaneDetailContent::formattedSpeed(details_.speed, environment_.settings.speedUnit()));
    ui.altitudeValueLabel->setText(
        PlaneDetailContent::formattedAltitude(details_.altitude, environment_.settings.altitudeUnit()));
    ui.headingValueLabel->setText(PlaneDetailContent::formattedHeading(details_.heading));
    ui.airlineValueLabel->setText(QStringLiteral("\U0001F385 Air"));
    ui.flightNoValueLabel->setText(
        QString::fromStdString(details_.flightNo.value_or(PlaneDetailContent::NO_TEXT)));
    ui.regValueLabel->setText(
        QString::fromStdString(details_.registration.value_or(PlaneDetailContent::NO_TEXT)));
}

std::optional<QString> SantaDetailViewController::locationText(const std::vector<qz::Placemark> &placemarks,
                                                               bool failed) {
    if (failed || placemarks.empty())
        return std::nullopt;
    // Only the first placemark counts, and its country wins over its name: country "Norway" with
    // name "Oslo" gives the line about Norway.
    const qz::Placemark &first = placemarks.front();
    if (first.country)
        return QStringLiteral("Santa is delivering \U0001F381s over ") +
               QString::fromStdString(*first.country);
    if (first.name)
        return QStringLiteral("Santa's current location: ") + QString::fromStdString(*first.name);
    return QStringLiteral("Santa's on his way to deliver more presents!");
}

void SantaDetailViewController::updateLocation() {
    // Gives up the previous lookup first, since its answer would be for an older request.
    geocoder_.cancelGeocode();
    QPointer<SantaDetailViewController> self(this);
    geocoder_.reverseGeocodeLocation(details_.coordinate,
                                     [self](const std::vector<qz::Placemark> &placemarks, bool failed) {
                                         // An answer can come after the panel is gone; the guarded
                                         // pointer is null by then and the answer is dropped.
                                         if (!self)
                                             return;
                                         if (const auto text = locationText(placemarks, failed))
                                             self->ui_->locationLabel->setText(*text);
                                     });
}

void SantaDetailViewController::showEvent(QShowEvent *event) {
    DetailViewController::showEvent(event);
    viewWillAppear();
}

void SantaDetailViewController::hideEvent(QHideEvent *event) {
    DetailViewController::hideEvent(event);
    viewWillDisappear();
}

void SantaDetailViewController::viewWillAppear() {
    if (!particleView_) {
        // Over the whole window, above the map and every panel.
        QWidget *host = window();
        if (auto *main = qobject_cast<QMainWindow *>(host); main && main->centralWidget())
            host = main->centralWidget();
        particleView_ = new ParticleView();
        particleView_->colors = {Qt::white};
        particleView_->type = ParticleView::ParticleType::snow;
        particleView_->intensity = SNOW_INTENSITY;
        particleView_->cover(host);
        particleView_->start();
    }
    startMusic();
}

// Runs on each hide and again from the destructor, so every step must tolerate having been done
// already: null checks guard the snow and the player, and resetting an empty pointer does nothing.
void SantaDetailViewController::viewWillDisappear() {
    if (particleView_) {
        particleView_->stop();
        // The snow was created without this panel as its parent, so it would not be deleted along
        // with the panel's children.
        delete particleView_.data();
    }
    if (backgroundMusicPlayer_)
        backgroundMusicPlayer_->stop();
    // The player goes before the output, because it holds a plain pointer to the output without
    // owning it.
    backgroundMusicPlayer_.reset();
    audioOutput_.reset();
    geocoder_.cancelGeocode();
}

void SantaDetailViewController::startMusic() {
    if (backgroundMusicPlayer_)
        return;
    const auto &music = environment_.music;
    if (!music || !std::filesystem::is_regular_file(*music)) {
        qDebug("Santa's music is missing: the panel stays silent");
        return;
    }
    // Returning before a player exists leaves backgroundMusicPlayer_ null, so the next show tries
    // again, for instance once headphones are plugged in.
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        qDebug("No audio output: Santa's music stays silent");
        return;
    }
    audioOutput_ = std::make_unique<QAudioOutput>();
    backgroundMusicPlayer_ = std::make_unique<QMediaPlayer>();
    backgroundMusicPlayer_->setAudioOutput(audioOutput_.get());
    backgroundMusicPlayer_->setLoops(QMediaPlayer::Infinite);
    // Connected before the source is set, so that a failure to load is reported as well.
    connect(backgroundMusicPlayer_.get(), &QMediaPlayer::errorOccurred, this,
            [](QMediaPlayer::Error, const QString &reason) {
                qDebug("Santa's music cannot play (%s): silent", qUtf8Printable(reason));
            });
    backgroundMusicPlayer_->setSource(QUrl::fromLocalFile(QString::fromStdString(music->string())));
    backgroundMusicPlayer_->play();
}

void SantaDetailViewController::showInQuorza() {
    CompanionAppLink::open(details_.callsign, environment_.opener, CompanionAppLink::Apps::fullOnly);
}

} // namespace quorza
