/*
 * Turns an aircraft's raw details into the texts, colour, progress and route state that a panel
 * displays. make() drives it: it formats the motion values, reads names from the metadata, derives
 * a departure and an arrival status, and then looks up the two airports. Missing values become
 * zeros or placeholder texts along the way, so a view can write the strings without checking them.
 * No state is kept here between calls.
 */
#include "Detail Views/PlaneDetailContent.h"

#include "Airports/AirportManager.h"
#include "FlightStatusManager.h"
#include "Platform/JSONValue.h"

#include <QDateTime>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorza {

using qz::operator>>;

namespace {

constexpr double KMH_PER_KNOT = 1.852;
constexpr double MPH_PER_KNOT = 1.150779;
constexpr double METERS_PER_FOOT = 0.3048;
// Progress bar colour without an arrival status: on time.
constexpr qz::Color ON_TIME_GREEN{60 / 255.0, 223 / 255.0, 126 / 255.0, 1};

// printf's rounding, as the panel's texts have always had it.
QString wholeNumber(double value, const char *unit) {
    char text[64];
    // NaN and infinity are written as 0, and the buffer size bounds the output. Under the usual
    // rounding mode an exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    std::snprintf(text, sizeof text, "%.0f%s", std::isfinite(value) ? value : 0.0, unit);
    return QString::fromUtf8(text);
}

QString orText(const std::optional<std::string> &text, const char *fallback) {
    // An empty string counts as missing, so a label never ends up blank because the feed sent "".
    return text && !text->empty() ? QString::fromStdString(*text) : QString::fromUtf8(fallback);
}

std::optional<std::string> metadataText(const std::optional<nlohmann::json> &metadata,
                                        const std::string &key) {
    if (!metadata)
        return std::nullopt;
    return qz::JSONMember(*metadata, key) >> [](const nlohmann::json &v) {
        return qz::JSONString(v);
    };
}

std::optional<std::string> airlineName(const std::optional<nlohmann::json> &metadata) {
    if (!metadata)
        return std::nullopt;
    // Reads a nested value in steps: the airline member, then its name, then that name as text.
    return qz::JSONMember(*metadata, "airline") >> [](const nlohmann::json &airline) {
        return qz::JSONMember(airline, "name");
    } >> [](const nlohmann::json &name) {
        return qz::JSONString(name);
    };
}

// The zone of an airport's UTC offset, or the user's own without one (or with one no zone has).
QTimeZone zoneFor(const std::optional<std::int64_t> &offset, const QTimeZone &userTimeZone) {
    constexpr std::int64_t DAY = 24 * 3600;
    // Offsets are in seconds. Checking the range before the cast keeps a huge 64-bit value from
    // wrapping into a believable int. 3600 gives a zone one hour ahead, while 90000 falls back to
    // the user's zone.
    if (!offset || *offset <= -DAY || *offset >= DAY)
        return userTimeZone;
    QTimeZone zone(static_cast<int>(*offset));
    // Qt accepts a narrower range than a full day, so an offset that passed the check above can
    // still make an invalid zone.
    return zone.isValid() ? zone : userTimeZone;
}

std::shared_ptr<Airport> airportFor(const AirportManager &airports, const std::optional<std::string> &code) {
    return code && !code->empty() ? airports.airport(*code) : nullptr;
}

void fillAirport(const std::shared_ptr<Airport> &airport, QString &code, QString &city) {
    code = orText(airport ? airport->iata : std::nullopt, PlaneDetailContent::NOT_AVAILABLE);
    city = orText(airport ? airport->city : std::nullopt, PlaneDetailContent::NOT_AVAILABLE);
}

void fillTime(const std::optional<FlightStatus> &status, const QTimeZone &zone, QString &time,
              QString &zoneName) {
    if (!status) {
        time = zoneName = QString::fromUtf8(PlaneDetailContent::UNKNOWN);
        return;
    }
    // The time and the zone label are both taken at this one instant, so they agree even when the
    // zone changes its offset during the year.
    const double seconds = status->bestTime.time_since_epoch().count();
    time = PlaneDetailContent::formattedTime(seconds, zone);
    zoneName = PlaneDetailContent::formattedZone(seconds, zone);
}

} // namespace

QString PlaneDetailContent::formattedSpeed(std::optional<double> knots, SpeedUnit unit) {
    // A missing speed is shown as zero. 450 knots becomes "833km/h" or "518mph".
    const double value = knots.value_or(0);
    switch (unit) {
    case SpeedUnit::mph:
        return wholeNumber(value * MPH_PER_KNOT, "mph");
    case SpeedUnit::kmh:
        return wholeNumber(value * KMH_PER_KNOT, "km/h");
    case SpeedUnit::knots:
        break;
    }
    return wholeNumber(value, "kts");
}

QString PlaneDetailContent::formattedAltitude(std::optional<double> feet, AltitudeUnit unit) {
    const double value = feet.value_or(0);
    return unit == AltitudeUnit::meters ? wholeNumber(value * METERS_PER_FOOT, "m")
                                        : wholeNumber(value, "ft");
}

QString PlaneDetailContent::formattedHeading(std::optional<double> degrees) {
    return wholeNumber(degrees.value_or(0), "\u00B0");
}

QString PlaneDetailContent::formattedTime(double secondsSince1970, const QTimeZone &zone) {
    // floor rounds towards the past before 1970 as well: -0.5 becomes -1, where the cast alone
    // would give 0.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(secondsSince1970)), zone)
        .toString(QStringLiteral("HH:mm"));
}

QString PlaneDetailContent::formattedZone(double secondsSince1970, const QTimeZone &zone) {
    // The offset is asked for this moment rather than for now, because the user's own zone may
    // have daylight saving on the day of the flight.
    const int offset = zone.offsetFromUtc(
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(secondsSince1970)), zone));
    if (offset == 0)
        return QStringLiteral("UTC");
    // Splitting the absolute value keeps the sign out of the division. An offset of -12600 seconds
    // is 210 minutes, giving 3 hours and 30 minutes and so "UTC−3:30".
    const int minutes = std::abs(offset) / 60;
    QString text = QStringLiteral("UTC") + (offset < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) +
                   QString::number(minutes / 60);
    // Whole hours get no minutes part; others are padded to two digits, so 5 minutes would read
    // ":05".
    if (minutes % 60)
        text += QStringLiteral(":%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

double PlaneDetailContent::progressAlongRoute(const qz::LatLon &departure, const qz::LatLon &arrival,
                                              const qz::LatLon &position) {
    const double route = departure.distanceFrom(arrival);
    // Written as a negation so that a NaN distance is caught along with zero, before it is used as
    // a divisor.
    if (!(route > 0))
        return 0;
    // Measures how far the aircraft is from departure, not the path it took: 300 of 1200 gives
    // 0.25, and a position farther away than the arrival airport gives 1. The finite check comes
    // first because clamp would let NaN through.
    const double flown = departure.distanceFrom(position) / route;
    return std::isfinite(flown) ? std::clamp(flown, 0.0, 1.0) : 0;
}

qz::Color PlaneDetailContent::progressColorFor(const std::optional<FlightStatus> &arrivalStatus) {
    return arrivalStatus ? color(arrivalStatus->status) : ON_TIME_GREEN;
}

PlaneDetailContent PlaneDetailContent::make(const PlaneDetails &details, const AirportManager &airports,
                                            SpeedUnit speedUnit, AltitudeUnit altitudeUnit,
                                            const QTimeZone &userTimeZone) {
    PlaneDetailContent content;
    content.speedText = formattedSpeed(details.speed, speedUnit);
    content.altitudeText = formattedAltitude(details.altitude, altitudeUnit);
    content.headingText = formattedHeading(details.heading);
    content.flightNoText = orText(details.flightNo, NO_TEXT);
    content.registrationText = orText(details.registration, NO_TEXT);
    content.airlineText = orText(airlineName(details.metadata), UNKNOWN);
    // The name is preferred; the type is looked up only when metadataText finds no name.
    auto type = metadataText(details.metadata, "aircraftName");
    content.aircraftTypeText = orText(type ? type : metadataText(details.metadata, "aircraftType"), UNKNOWN);

    // Without metadata both statuses are derived from a default StatusData, so the same path
    // serves an aircraft that has none yet.
    const StatusData status = details.metadata ? StatusData::fromMetadata(*details.metadata) : StatusData{};
    content.departureStatus = FlightStatusManager::departureStatus(status);
    content.arrivalStatus = FlightStatusManager::arrivalStatus(status);
    content.progressColor = progressColorFor(content.arrivalStatus);
    fillTime(content.departureStatus, zoneFor(status.depOffset, userTimeZone), content.depTimeText,
             content.depZoneText);
    fillTime(content.arrivalStatus, zoneFor(status.arrOffset, userTimeZone), content.arrTimeText,
             content.arrZoneText);

    std::shared_ptr<Airport> departure, arrival;
    // A route needs both ends: with only one code given, neither airport is looked up and both
    // sides show the placeholder.
    if (status.departureApt && status.arrivalApt) {
        departure = airportFor(airports, status.departureApt);
        arrival = airportFor(airports, status.arrivalApt);
    }
    fillAirport(departure, content.depCodeText, content.depCityText);
    fillAirport(arrival, content.arrCodeText, content.arrCityText);
    // Having both codes is not enough; both airports must also be found, since the progress needs
    // their positions.
    if (departure && arrival) {
        content.routeState = RouteState::known;
        content.progress = progressAlongRoute(departure->position, arrival->position, details.coordinate);
    } else {
        // Before the first metadata update the route may still arrive, so it counts as loading.
        // After that update, a missing airport means there is no route to show.
        content.routeState = details.hasHadInitialMetadataUpdate ? RouteState::none : RouteState::loading;
    }
    return content;
}

} // namespace quorza
