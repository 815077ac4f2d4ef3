#pragma once

#include "Detail Views/PlaneDetails.h"
#include "FlightStatus.h"
#include "Math/Color.h"
#include "SettingsManager.h"

#include <QString>
#include <QTimeZone>
#include <optional>

namespace quorza {

class AirportManager;

// Everything the detail panel writes into its views, worked out from an aircraft's details
// without any view, so that the rules can be read and checked on their own.
struct PlaneDetailContent {
    // Shown where the metadata does not say.
    static constexpr const char *UNKNOWN = "\u2013";
    // Shown for a missing flight number or registration.
    static constexpr const char *NO_TEXT = "-";
    // Shown for a missing airport, code or city.
    static constexpr const char *NOT_AVAILABLE = "N/A";

    enum class RouteState { loading, known, none };

    QString speedText, altitudeText, headingText;
    QString flightNoText, registrationText, airlineText, aircraftTypeText;
    QString depCodeText, depCityText, arrCodeText, arrCityText;
    // Best known times in each airport's local time ("14:05"), with the zone they are in.
    QString depTimeText, arrTimeText, depZoneText, arrZoneText;
    std::optional<FlightStatus> departureStatus, arrivalStatus;
    // The share of the route flown, 0…1 (0 while the route is not known).
    double progress = 0;
    qz::Color progressColor;
    RouteState routeState = RouteState::loading;

    // `userTimeZone` stands in for an airport whose offset the metadata does not give.
    static PlaneDetailContent make(const PlaneDetails &details, const AirportManager &airports,
                                   SpeedUnit speedUnit, AltitudeUnit altitudeUnit,
                                   const QTimeZone &userTimeZone);

    static QString formattedSpeed(std::optional<double> knots, SpeedUnit unit);
    static QString formattedAltitude(std::optional<double> feet, AltitudeUnit unit);
    static QString formattedHeading(std::optional<double> degrees);
    // "HH:mm" of `secondsSince1970` in `zone`.
    static QString formattedTime(double secondsSince1970, const QTimeZone &zone);
    // "UTC+1", "UTC−3:30", "UTC".
    static QString formattedZone(double secondsSince1970, const QTimeZone &zone);
    // Distance flown over the distance between the airports, clamped to 0…1; 0 when the airports
    // are one place.
    static double progressAlongRoute(const qz::LatLon &departure, const qz::LatLon &arrival,
                                     const qz::LatLon &position);
    // The arrival status's colour, or on-time green without one.
    static qz::Color progressColorFor(const std::optional<FlightStatus> &arrivalStatus);
};

} // namespace quorza
