/*
 * Gathers the gaps between frames in a count, a sum and a maximum, and appends them as one line
 * when a period is over.
 */
#include "Platform/FrameLog.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace quorza {

FrameLog::FrameLog(const std::string &path) {
    if (path.empty())
        return;
    out_.open(path, std::ios::app);
    if (!out_)
        std::cerr << "quorza3d: frame log " << path << " does not open; frame times are not written\n";
}

FrameLog FrameLog::fromEnvironment() {
    const char *path = std::getenv("QZ_FRAME_LOG");
    return FrameLog(path ? path : "");
}

void FrameLog::frame(Clock::time_point now) {
    if (!enabled())
        return;
    // The first frame has no predecessor, so it only sets the starting point; a zero time point
    // means none has been seen.
    if (last_ == Clock::time_point{}) {
        last_ = periodStart_ = now;
        return;
    }
    const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    ++frames_;
    sumMs_ += ms;
    maxMs_ = std::max(maxMs_, ms);
    if (now - periodStart_ < PERIOD)
        return;
    // Gaps use the steady clock, which never jumps; the system clock only stamps the line. 500
    // frames adding up to 10000 ms give a mean of 20.
    const auto wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
    out_ << std::fixed << static_cast<long long>(wall.count()) << ' ' << frames_ << ' ' << sumMs_ / frames_
         << ' ' << maxMs_ << std::endl;
    periodStart_ = now;
    frames_ = 0;
    sumMs_ = maxMs_ = 0;
}

} // namespace quorza
