#pragma once

#include "FlightDataConfig.h"
#include "StandinConfig.h"
#include "StandinService.h"
#include "TrafficSource.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace qz {

// The flight-data endpoints: /api.php?r=positions|aircraftMetadata|flightpath with the success
// envelope, and generated airline logos under /api/logo/<ICAO>/h/70. Every reply carries the
// service's clock in "x-qz-s-time". The traffic source is made on the first request, so a server
// that only serves tiles never loads the airport and airline lists.
class FlightDataService : public StandinService {
public:
    explicit FlightDataService(const StandinConfig &config);
    // With a ready source, e.g. a test's own.
    FlightDataService(FlightDataConfig config, std::shared_ptr<TrafficSource> source);
    ~FlightDataService() override;

    bool matches(std::string_view path) const override;
    StandinResponse respond(const StandinRequest &request) override;

    // The service's clock: the configured clock plus any skew fault.
    double now() const;
    // Null when the data the source needs is missing.
    std::shared_ptr<TrafficSource> source();

    // The positions reply for these aircraft, written directly (it is the large one).
    static std::string positionsBody(const std::vector<TrafficAircraft> &aircraft);

private:
    StandinResponse api(const StandinRequest &request);
    StandinResponse positions(const StandinRequest &request);
    StandinResponse logo(std::string_view path) const;
    void injectFaults(StandinResponse &response, std::uint64_t replyNumber) const;
    bool faultApplies(std::uint64_t replyNumber) const;

    FlightDataConfig config_;
    StandinConfig standinConfig_;
    std::once_flag sourceOnce_;
    std::shared_ptr<TrafficSource> source_;
    std::atomic<std::uint64_t> replies_ = 0;
};

} // namespace qz
