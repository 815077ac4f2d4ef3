#pragma once

#include "Math/Constants.h"

namespace qz {

// A geographic position in degrees with a height in metres. The radians and the height in world units
// are kept beside the degrees because every projection needs them.
class LatLon {
public:
    constexpr LatLon() = default;
    constexpr LatLon(double lat, double lon, double height = 0)
        : lat_(lat), lon_(lon), height_(height), scaledHeight_(height * METER_SCALE), latRad_(lat * DEG2RAD),
          lonRad_(lon * DEG2RAD) {}

    constexpr double lat() const { return lat_; }
    constexpr double lon() const { return lon_; }
    constexpr double height() const { return height_; }
    constexpr double scaledHeight() const { return scaledHeight_; }
    constexpr double latRad() const { return latRad_; }
    constexpr double lonRad() const { return lonRad_; }

    constexpr void setLat(double lat) {
        lat_ = lat;
        latRad_ = lat * DEG2RAD;
    }
    constexpr void setLon(double lon) {
        lon_ = lon;
        lonRad_ = lon * DEG2RAD;
    }
    constexpr void setHeight(double height) {
        height_ = height;
        scaledHeight_ = height * METER_SCALE;
    }
    // These three store only their own field; callers use them when they already hold a consistent pair.
    constexpr void setScaledHeight(double scaledHeight) { scaledHeight_ = scaledHeight; }
    constexpr void setLatRad(double latRad) { latRad_ = latRad; }
    constexpr void setLonRad(double lonRad) { lonRad_ = lonRad; }

    // Haversine distance in metres.
    double distanceFrom(const LatLon &other) const;
    // Great-circle interpolation from self (progress 0) to other (progress 1), keeping self's height.
    LatLon interpolate(const LatLon &other, double progress) const;
    // Destination after travelling distance metres along heading (radians clockwise from north).
    LatLon coordinateWithHeadingAndDistanceFrom(double heading, double distance) const;
    // Initial great-circle bearing towards other, degrees in -180...180.
    double headingToFaceCoordinate(const LatLon &other) const;

    // The derived fields follow from these three, so they take no part in equality.
    friend constexpr bool operator==(const LatLon &a, const LatLon &b) {
        return a.lat_ == b.lat_ && a.lon_ == b.lon_ && a.height_ == b.height_;
    }

private:
    double lat_ = 0;
    double lon_ = 0;
    double height_ = 0;
    double scaledHeight_ = 0;
    double latRad_ = 0;
    double lonRad_ = 0;
};

} // namespace qz
