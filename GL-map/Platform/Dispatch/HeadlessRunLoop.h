#pragma once

#include <chrono>
#include <functional>

namespace qz {

// The main loop of programs without a window system: drains the main queue and fires a
// display-link style tick at a fixed time step.
class HeadlessRunLoop {
public:
    using Tick = std::function<void(double deltaTime)>;

    explicit HeadlessRunLoop(double framesPerSecond = 30.0);

    // Runs `frames` ticks. Paced in real time, each tick gets the measured time since the previous
    // one (what network replies need to arrive); unpaced, it gets the fixed step (deterministic).
    void run(int frames, const Tick &tick, bool pacedInRealTime);

    double timeStep() const { return timeStep_; }

private:
    double timeStep_;
};

} // namespace qz
