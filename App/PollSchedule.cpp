#include "PollSchedule.h"

#include <cmath>

namespace quorza {

std::optional<PollSchedule::Kind> PollSchedule::tick(double now) {
    // Intervals count either way round: the server clock may be set back by a reply (a skewed
    // service), and polls must go on rather than wait for the clock to catch up.
    if (!(std::abs(now - lastPollTS_) > POLL_INTERVAL))
        return std::nullopt;
    Kind kind = Kind::delta;
    if (lastFullPollUpdateTS_ == 0 || std::abs(now - lastFullPollUpdateTS_) >= FULL_POLL_INTERVAL) {
        lastFullPollUpdateTS_ = now;
        kind = Kind::full;
    }
    lastPollTS_ = now;
    return kind;
}

} // namespace quorza
