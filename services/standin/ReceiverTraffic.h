#pragma once

#include "ReceiverMessages.h"
#include "TrafficSource.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace qz {

// The traffic an ADS-B receiver hears, kept per ICAO address: the latest of every field, and the
// positions heard so far as the flight path. Identifiers are the addresses; an aircraft without
// a position is not listed.
class ReceiverTraffic : public TrafficSource {
public:
    using Clock = std::function<double()>;

    // An aircraft.json from an http:// URL or a file, read now and then every second: each read
    // lists exactly the aircraft there are.
    static std::shared_ptr<ReceiverTraffic> aircraftJSON(std::string source, Clock clock);
    // BaseStation lines from HOST:PORT (reconnecting when the feed drops; aircraft not heard for
    // five minutes are dropped) or, when `source` is a file, the recorded lines in it, replayed
    // once as if heard now.
    static std::shared_ptr<ReceiverTraffic> sbs(std::string source, Clock clock);
    // Fed by the caller only.
    explicit ReceiverTraffic(Clock clock, bool replayed = false);
    ~ReceiverTraffic() override;

    // One aircraft.json read: aircraft missing from it are gone.
    void replaceAll(const std::vector<ReceivedAircraft> &aircraft);
    // One BaseStation message.
    void merge(const ReceivedAircraft &message);

    std::vector<TrafficAircraft> aircraft(double now) override;
    std::optional<nlohmann::json> metadata(std::string_view identifier, double now) override;
    std::optional<std::vector<TrafficPathPoint>> flightPath(std::string_view identifier, double now) override;

    static constexpr int RECEIVER_DATA_TYPE = 2;
    static constexpr double SILENCE_LIMIT_SECONDS = 300;
    static constexpr std::size_t MAX_PATH_POINTS = 4000;
    static constexpr std::size_t MAX_AIRCRAFT = 20000;

private:
    struct Track {
        ReceivedAircraft latest;
        double fixTime = 0;
        double heardTime = 0;
        std::deque<TrafficPathPoint> path;
    };

    void update(Track &track, const ReceivedAircraft &message, double now);
    TrafficAircraft report(const Track &track, double now) const;
    void run(std::function<void()> step);
    void stopRunning();

    const Clock clock_;
    const bool replayed_;
    bool expires_ = false;
    std::mutex mutex_;
    std::map<std::string, Track, std::less<>> tracks_;

    std::mutex stopMutex_;
    std::condition_variable stopCondition_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qz
