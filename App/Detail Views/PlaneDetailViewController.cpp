/*
 * Fills the aircraft panel's widgets and fetches the airline's logo. The constructor sets the
 * fixed texts, starts the logo load and calls updateStaticValues(), which works out content_ from
 * details_ and writes it to the labels; later updates repeat only that last step.
 * layoutProgressBar() turns the progress into pixels and also runs on resizes. A logo reply is
 * decoded on the session's queue, then handed to the main thread, where applyLogo() touches the
 * cache and the widgets.
 */
#include "Detail Views/PlaneDetailViewController.h"

#include "Airports/AirportManager.h"
#include "Detail Views/DetailViewImages.h"
#include "NetworkManager.h"
#include "Platform/Net/URLSessionDataTask.h"
#include "SettingsManager.h"
#include "ui_PlaneDetailView.h"

#include <QApplication>
#include <QCache>
#include <QPointer>
#include <QUrl>

namespace quorza {

namespace {
// Logos already shown this run, by airline code: a panel opened again shows its logo at once.
QCache<QString, QImage> &logoCache() {
    // Shared by all panels and used on the main thread only. Each image is inserted at the default
    // cost of 1, so 64 fit before the least recently used one is deleted.
    static QCache<QString, QImage> cache(64);
    return cache;
}

QString colorName(const qz::Color &color) {
    // Gives the "#rrggbb" form that style sheets accept: the on-time green becomes "#3cdf7e".
    return QColor::fromRgbF(color.r, color.g, color.b, color.a).name();
}
} // namespace

PlaneDetailViewController::PlaneDetailViewController(PlaneDetails details, Environment environment,
                                                     QWidget *parent)
    : DetailViewController(parent), ui_(std::make_unique<Ui::PlaneDetailView>()),
      environment_(std::move(environment)), details_(std::move(details)) {
    // Creates the widgets, so it has to come before any other use of ui_.
    ui_->setupUi(this);
    // Set before the load, so that a cached logo can replace it at once; it stays when there is no
    // code or the request fails.
    ui_->airlineImageView->setImage(DetailViewImages::logoPlaceholder());
    ui_->routeLoadingLabel->setText(tr("Loading route\u2026"));
    ui_->noRouteLabel->setText(tr("No route information"));
    ui_->trackButton->setText(tr("Track in Quorza"));
    ui_->trackButton->setToolTip(tr("Follow this flight in the Quorza 2D flight tracker"));
    connect(ui_->trackButton, &QPushButton::clicked, this, &PlaneDetailViewController::showInQuorza);
    ui_->progressBarContainer->installEventFilter(this);
    loadAirlineLogo();
    updateStaticValues(details_);
}

PlaneDetailViewController::~PlaneDetailViewController() {
    // A reply may already be on its way when the task is cancelled; the QPointer in
    // loadAirlineLogo() covers that case.
    if (logoTask_)
        logoTask_->cancel();
}

std::string PlaneDetailViewController::logoURL(const std::string &logoEndpoint,
                                               const std::optional<std::string> &airlineICAO) {
    // An empty result tells loadAirlineLogo() that there is nothing to request.
    if (logoEndpoint.empty() || !airlineICAO || airlineICAO->empty())
        return {};
    // The code comes from the feed: encoded, so that it can only name a logo.
    const QByteArray code = QUrl::toPercentEncoding(QString::fromStdString(*airlineICAO));
    // A slash in the code cannot add a path segment: "AB/C" is sent as "AB%2FC".
    return logoEndpoint + "/api/logo/" + code.toStdString() + "/h/70";
}

void PlaneDetailViewController::loadAirlineLogo() {
    const std::string url = logoURL(environment_.logoEndpoint, details_.airlineICAO);
    if (url.empty())
        return;
    // The optional can be dereferenced here because logoURL() returns an empty string when the
    // code is missing.
    const QString code = QString::fromStdString(*details_.airlineICAO);
    if (const QImage *cached = logoCache().object(code)) {
        // The image is copied out at once, since the cache owns the pointer and may delete it on a
        // later insert. This path does not emit logoFinished.
        ui_->airlineImageView->setImage(*cached);
        return;
    }
    if (logoTask_)
        logoTask_->cancel();
    // The panel may be deleted before the reply arrives. The pointer is tested on the main thread,
    // where widgets are also destroyed, so the panel cannot vanish between the test and the call.
    QPointer<PlaneDetailViewController> self(this);
    NetworkManager &network = environment_.network;
    logoTask_ = network.request(url, {}, network.defaultSession(), [self, code](bool success, auto data) {
        // On the session's queue: decode here, touch the views on the main thread.
        QImage logo;
        // A failed request or unreadable data leaves the image null. It is still passed on, so
        // that applyLogo() can report the failure.
        if (success && data)
            logo.loadFromData(data->data(), static_cast<int>(data->size()));
        // Targets the application object because the panel may already be gone, and queues the
        // call so that it runs on the main thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, code, logo] {
                if (self)
                    self->applyLogo(code, logo);
            },
            Qt::QueuedConnection);
    });
}

void PlaneDetailViewController::applyLogo(const QString &airlineICAO, const QImage &logo) {
    logoTask_.reset();
    if (!logo.isNull()) {
        // The service's logos are 70 pixels high for a 35-point place: sharp at twice the density.
        QImage shown = logo;
        shown.setDevicePixelRatio(2);
        // The cache takes ownership of the new image. Failures are not stored, so the next panel
        // for this airline asks again.
        logoCache().insert(airlineICAO, new QImage(shown));
        ui_->airlineImageView->setImage(shown);
    }
    emit logoFinished(!logo.isNull());
}

void PlaneDetailViewController::updateStaticValues(const PlaneDetails &details) {
    // Kept because showInQuorza() reads the callsign from it when the button is clicked.
    details_ = details;
    // The units are read from the settings on each call, so passing the same details again is
    // enough to show new units.
    content_ = PlaneDetailContent::make(details_, environment_.airports, environment_.settings.speedUnit(),
                                        environment_.settings.altitudeUnit(), environment_.userTimeZone);
    Ui::PlaneDetailView &ui = *ui_;
    setValueTitles(ui);
    ui.typeTitleLabel->setText(tr("Aircraft"));

    ui.speedValueLabel->setText(content_.speedText);
    ui.altitudeValueLabel->setText(content_.altitudeText);
    ui.headingValueLabel->setText(content_.headingText);
    ui.flightNoValueLabel->setText(content_.flightNoText);
    ui.regValueLabel->setText(content_.registrationText);
    ui.typeValueLabel->setText(content_.aircraftTypeText);
    ui.airlineValueLabel->setText(content_.airlineText);
    ui.depAptCodeLabel->setText(content_.depCodeText);
    ui.depAptCityLabel->setText(content_.depCityText);
    ui.arrAptCodeLabel->setText(content_.arrCodeText);
    ui.arrAptCityLabel->setText(content_.arrCityText);
    // Reads like "14:05 UTC+1"; without a status both parts are dashes.
    ui.depTimeLabel->setText(content_.depTimeText + QLatin1Char(' ') + content_.depZoneText);
    ui.arrTimeLabel->setText(content_.arrTimeText + QLatin1Char(' ') + content_.arrZoneText);
    ui.depTimeLabel->setToolTip(tr("Departure, local time at the airport"));
    ui.arrTimeLabel->setToolTip(tr("Arrival, local time at the airport"));

    const bool known = content_.routeState == PlaneDetailContent::RouteState::known;
    // Exactly one of the three containers is visible, as each is tied to a different value of
    // routeState.
    ui.routeContainerView->setVisible(known);
    ui.routeLoadingContainerView->setVisible(content_.routeState == PlaneDetailContent::RouteState::loading);
    ui.noRouteContainerView->setVisible(content_.routeState == PlaneDetailContent::RouteState::none);
    // Progress or colour may have changed without any resize, so the bar is brought up to date
    // here too.
    layoutProgressBar();
}

void PlaneDetailViewController::layoutProgressBar() {
    QWidget *container = ui_->progressBarContainer;
    const int height = container->height();
    // Half the height rounds the ends fully; integer division makes a height of 7 give a radius of
    // 3.
    const int radius = height / 2;
    // Style sheets are parsed again on every change: set only when the look changes.
    const QString containerStyle =
        QStringLiteral("#progressBarContainer { background: rgba(255, 255, 255, 45); border-radius: %1px; }")
            .arg(radius);
    const QString barStyle = QStringLiteral("#progressBar { background: %1; border-radius: %2px; }")
                                 .arg(colorName(content_.progressColor))
                                 .arg(radius);
    if (container->styleSheet() != containerStyle)
        container->setStyleSheet(containerStyle);
    if (ui_->progressBar->styleSheet() != barStyle)
        ui_->progressBar->setStyleSheet(barStyle);
    // A progress of 0.25 in a container 300 wide gives a bar of 75 pixels. Since progress stays
    // within 0 to 1, the bar never outgrows its container.
    ui_->progressBar->setGeometry(0, 0, static_cast<int>(std::lround(content_.progress * container->width())),
                                  height);
}

void PlaneDetailViewController::resizeEvent(QResizeEvent *event) {
    DetailViewController::resizeEvent(event);
    layoutProgressBar();
}

bool PlaneDetailViewController::eventFilter(QObject *watched, QEvent *event) {
    // The container can change size while the panel keeps its own, for example when the route view
    // is shown, so resizeEvent() alone could leave the bar at an old width.
    if (watched == ui_->progressBarContainer && event->type() == QEvent::Resize)
        layoutProgressBar();
    return DetailViewController::eventFilter(watched, event);
}

void PlaneDetailViewController::showInQuorza() {
    // Uses the callsign from the latest update; without one, nothing opens. Both apps are
    // candidates here, as the default for the last argument applies.
    CompanionAppLink::open(details_.callsign, environment_.opener);
}

} // namespace quorza
