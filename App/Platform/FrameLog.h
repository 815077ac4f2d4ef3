#pragma once

#include <chrono>
#include <fstream>
#include <string>

namespace quorza {

// Frame times for long unattended runs: when QZ_FRAME_LOG names a file, every 10 s one line
// "unix_seconds frames mean_ms max_ms" is appended, the gap between consecutive frames.
class FrameLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds PERIOD{10};

    // Off when `path` is empty or does not open (said in one line).
    explicit FrameLog(const std::string &path);
    static FrameLog fromEnvironment();

    bool enabled() const { return out_.is_open(); }
    // Called once a frame.
    void frame(Clock::time_point now = Clock::now());

private:
    std::ofstream out_;
    Clock::time_point periodStart_{};
    Clock::time_point last_{};
    int frames_ = 0;
    double sumMs_ = 0;
    double maxMs_ = 0;
};

} // namespace quorza
