#pragma once

#include <optional>

namespace quorza {

// When the plane manager polls for positions: at most every 10 seconds, and a full poll of the
// whole world at least 60 seconds after the last one; the polls between are delta polls of the
// visible area. Times are server seconds since 1970.
class PollSchedule {
public:
    enum class Kind { full, delta };

    static constexpr double POLL_INTERVAL = 10;
    static constexpr double FULL_POLL_INTERVAL = 60;

    // The poll due at `now`, if any; a due poll counts as started.
    std::optional<Kind> tick(double now);

    // 0 until the first poll of that kind.
    double lastFullPollUpdateTS() const { return lastFullPollUpdateTS_; }
    double lastPollTS() const { return lastPollTS_; }

private:
    double lastFullPollUpdateTS_ = 0;
    double lastPollTS_ = 0;
};

} // namespace quorza
