#pragma once

#include "Detail Views/CompanionAppLink.h"
#include "Detail Views/DetailViewController.h"
#include "Detail Views/PlaneDetailContent.h"
#include "Detail Views/PlaneDetails.h"

#include <QTimeZone>
#include <memory>
#include <string>

namespace qz {
class URLSessionDataTask;
}

namespace Ui {
class PlaneDetailView;
}

namespace quorza {

class AirportManager;
class NetworkManager;
class SettingsManager;

// The detail panel's content for a selected aircraft, laid out by PlaneDetailView.ui: airline
// logo, flight number, registration and type, the route with its progress, local times, and speed,
// altitude and heading in the user's units, with a button to the companion app. Main thread.
class PlaneDetailViewController : public DetailViewController {
    Q_OBJECT
public:
    // What the panel draws on; all must outlive it.
    struct Environment {
        const AirportManager &airports;
        SettingsManager &settings;
        NetworkManager &network;
        // Base URL of the logo service; empty for none.
        std::string logoEndpoint;
        CompanionAppLink::Opener opener = CompanionAppLink::desktopOpener();
        QTimeZone userTimeZone = QTimeZone::systemTimeZone();
    };

    PlaneDetailViewController(PlaneDetails details, Environment environment, QWidget *parent = nullptr);
    ~PlaneDetailViewController() override;

    // Refills every text and the route from the aircraft's latest details.
    void updateStaticValues(const PlaneDetails &details);
    const PlaneDetailContent &content() const { return content_; }
    const Ui::PlaneDetailView &ui() const { return *ui_; }

    // "<logo endpoint>/api/logo/<code>/h/70"; empty without an endpoint or code.
    static std::string logoURL(const std::string &logoEndpoint,
                               const std::optional<std::string> &airlineICAO);

public slots:
    // Hands the flight to the companion app (or its store page).
    void showInQuorza();

signals:
    // The logo request has finished: `loaded` when a logo is shown, else the placeholder stays.
    void logoFinished(bool loaded);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadAirlineLogo();
    void applyLogo(const QString &airlineICAO, const QImage &logo);
    void layoutProgressBar();

    std::unique_ptr<Ui::PlaneDetailView> ui_;
    Environment environment_;
    PlaneDetails details_;
    PlaneDetailContent content_;
    std::shared_ptr<qz::URLSessionDataTask> logoTask_;
};

} // namespace quorza
