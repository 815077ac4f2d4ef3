/*
 * Runs place lookups on an operation queue and delivers their answers on the main queue. Both
 * kinds of request wrap their lookup in a function and hand it to start(), which cancels the
 * previous request, numbers the new one and queues it. The queued work carries copies of what it
 * needs and only a weak pointer to the state. Back on the main thread, the answer compares its
 * number with the wanted one before the completion is called.
 */
#include "Platform/Location/Geocoder.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/Location/PlaceDatabase.h"

#include <map>
#include <mutex>

namespace qz {

// Shared with the queued work, so an answer that arrives after the geocoder is gone, or after its
// request was replaced, finds out and is dropped.
struct Geocoder::State {
    // Main thread only: the number of the request whose answer is wanted; 0 when none is.
    std::uint64_t currentRequest = 0;
    // Only ever counts up, even across cancellations, so a late answer to request 1 cannot be
    // mistaken for the answer to request 2.
    std::uint64_t lastRequest = 0;
    std::shared_ptr<Operation> operation;
};

Geocoder::Geocoder(std::filesystem::path placesFile, OperationQueue &queue)
    : placesFile_(std::move(placesFile)), queue_(queue), state_(std::make_shared<State>()) {}

Geocoder::~Geocoder() {
    cancelGeocode();
}

std::shared_ptr<const PlaceDatabase> Geocoder::database(const std::filesystem::path &placesFile) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const PlaceDatabase>> databases;
    // Reading under the lock makes a second asker wait for the first reading instead of repeating it.
    std::lock_guard lock(mutex);
    const auto found = databases.find(placesFile);
    if (found != databases.end())
        return found->second;
    // A failed load is stored as a null pointer too, so an unreadable file is not tried again on
    // later requests.
    return databases[placesFile] = PlaceDatabase::load(placesFile);
}

void Geocoder::geocodeAddressString(std::string address, CompletionHandler completion) {
    start([address =
               std::move(address)](const PlaceDatabase &places) { return places.forwardGeocode(address); },
          std::move(completion));
}

void Geocoder::reverseGeocodeLocation(const LatLon &location, CompletionHandler completion) {
    start(
        [location](const PlaceDatabase &places) {
            auto placemark = places.reverseGeocode(location);
            return placemark ? std::vector<Placemark>{std::move(*placemark)} : std::vector<Placemark>{};
        },
        std::move(completion));
}

void Geocoder::start(std::function<std::vector<Placemark>(const PlaceDatabase &)> work,
                     CompletionHandler completion) {
    cancelGeocode();
    const std::uint64_t request = ++state_->lastRequest;
    state_->currentRequest = request;
    // A strong pointer here would keep the state alive after the geocoder, and the answer could no
    // longer tell that the geocoder is gone.
    std::weak_ptr<State> weakState = state_;
    state_->operation = queue_.addOperation([placesFile = placesFile_, work = std::move(work),
                                             completion = std::move(completion), weakState,
                                             request](const Operation &operation) {
        const auto places = database(placesFile);
        // This only saves the lookup. A cancellation can still come after it, so the number check
        // on the main thread decides whether the answer is delivered.
        if (operation.isCancelled())
            return;
        auto placemarks = places ? work(*places) : std::vector<Placemark>{};
        MainQueue::shared().async(
            [weakState, request, completion, placemarks = std::move(placemarks), failed = !places] {
                const auto state = weakState.lock();
                if (!state || state->currentRequest != request)
                    return;
                // Cleared before the completion runs, so that the completion may start a new
                // request: clearing afterwards would wipe out that request's number and operation.
                state->currentRequest = 0;
                state->operation.reset();
                completion(placemarks, failed);
            });
    });
}

void Geocoder::cancelGeocode() {
    if (state_->operation)
        state_->operation->cancel();
    state_->operation.reset();
    state_->currentRequest = 0;
}

bool Geocoder::isGeocoding() const {
    return state_->currentRequest != 0;
}

} // namespace qz
