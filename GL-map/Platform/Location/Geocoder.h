#pragma once

#include "Math/LatLon.h"
#include "Platform/Location/Placemark.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class OperationQueue;
class PlaceDatabase;

// Forward and reverse geocoding against the offline places file. The work runs on the queue given at
// creation (which must outlive the geocoder); the completion runs on the main queue. One request at
// a time: a new one, or cancelGeocode(), drops the answer of the one before. Main thread only.
class Geocoder {
public:
    // The placemarks found (none is no error), or `failed` when the places file cannot be read.
    using CompletionHandler = std::function<void(const std::vector<Placemark> &placemarks, bool failed)>;

    Geocoder(std::filesystem::path placesFile, OperationQueue &queue);
    ~Geocoder();

    Geocoder(const Geocoder &) = delete;
    Geocoder &operator=(const Geocoder &) = delete;

    void geocodeAddressString(std::string address, CompletionHandler completion);
    void reverseGeocodeLocation(const LatLon &location, CompletionHandler completion);
    void cancelGeocode();
    bool isGeocoding() const;

    // The file's places, read once per file and shared by every geocoder; none when unreadable.
    static std::shared_ptr<const PlaceDatabase> database(const std::filesystem::path &placesFile);

private:
    struct State;
    void start(std::function<std::vector<Placemark>(const PlaceDatabase &)> work,
               CompletionHandler completion);

    std::filesystem::path placesFile_;
    OperationQueue &queue_;
    std::shared_ptr<State> state_;
};

} // namespace qz
