/*
 * Finds the subsolar point from a UTC instant. The date gives the sun's apparent position along
 * the ecliptic, whose declination becomes the latitude; the time of day, corrected by the equation
 * of time, becomes the longitude. The height is passed through unchanged.
 */
#include "Math/SunPosition.h"

#include <cmath>

namespace qz::SunPosition {

namespace {
double sinDeg(double degrees) {
    return std::sin(degrees * DEG2RAD);
}
double cosDeg(double degrees) {
    return std::cos(degrees * DEG2RAD);
}
} // namespace

// Solar-position formulas of the US National Oceanic and Atmospheric Administration; angles in degrees.
LatLon subsolarPoint(std::chrono::system_clock::time_point date, double height) {
    using namespace std::chrono;
    const double secondsSince1970 = duration<double>(date.time_since_epoch()).count();
    // Flooring rounds towards the past, so the second of the day stays within 0 to 86399 even
    // before 1970.
    const auto dayStart = floor<days>(date);
    const double secondOfDay = static_cast<double>(floor<seconds>(date - dayStart).count());

    // Julian days begin at noon, so after the floor t changes once a day, at 12:00 UTC.
    const double julianDay = std::floor(secondsSince1970 / 86400 + 2440587.5);
    const double t = (julianDay - 2451545) / 36525;

    const double meanLongitude = std::fmod(280.46646 + t * (36000.76983 + 0.0003032 * t), 360);
    const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);

    const double equationOfCenter = sinDeg(meanAnomaly) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                                    sinDeg(2 * meanAnomaly) * (0.019993 - 0.000101 * t) +
                                    sinDeg(3 * meanAnomaly) * 0.000289;
    const double omega = 125.04 - 1934.136 * t;
    const double apparentLongitude = meanLongitude + equationOfCenter - 0.00569 - 0.00478 * sinDeg(omega);

    // Degrees, minutes and seconds are nested: 23° 26′ 21.448″ at t = 0, before the slow drift and
    // the omega correction.
    const double obliquity = 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - 0.001813 * t))) / 60) / 60 +
                             0.00256 * cosDeg(omega);
    const double declination = std::asin(sinDeg(obliquity) * sinDeg(apparentLongitude)) * RAD2DEG;

    const double tanHalfObliquity = std::tan(obliquity * DEG2RAD / 2);
    const double y = tanHalfObliquity * tanHalfObliquity;
    const double l0 = meanLongitude * DEG2RAD;
    const double m = meanAnomaly * DEG2RAD;
    const double e = eccentricity;
    const double equationOfTimeMinutes =
        4 * RAD2DEG *
        (y * std::sin(2 * l0) - 2 * e * std::sin(m) + 4 * e * y * std::sin(m) * std::cos(2 * l0) -
         0.5 * y * y * std::sin(4 * l0) - 1.25 * e * e * std::sin(2 * m));

    // Milliseconds of a day become degrees, 240000 to each. With no equation of time, 12:00 gives
    // 180 and so longitude 0, while 18:00 gives 270 and so -90.
    const double trueSolarTime =
        std::fmod(equationOfTimeMinutes * 60000 + secondOfDay * 1000, 86400000) / 240000;
    // fmod keeps the sign, so a negative correction just after midnight can give -1, which maps to
    // -179; +1 maps to 179.
    const double longitude = trueSolarTime >= 0 ? -(trueSolarTime - 180) : -(trueSolarTime + 180);
    return {declination, longitude, height};
}

} // namespace qz::SunPosition
