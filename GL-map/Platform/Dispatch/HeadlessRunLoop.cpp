/*
 * Runs queued work before each tick and once more after the last, so what the final tick queued is
 * not left behind.
 */
#include "Platform/Dispatch/HeadlessRunLoop.h"

#include "Platform/Dispatch/MainQueue.h"

#include <algorithm>

namespace qz {

// Rates below 1 count as 1, which also keeps zero from dividing.
HeadlessRunLoop::HeadlessRunLoop(double framesPerSecond) : timeStep_(1.0 / std::max(framesPerSecond, 1.0)) {}

void HeadlessRunLoop::run(int frames, const Tick &tick, bool pacedInRealTime) {
    using Clock = std::chrono::steady_clock;
    auto &mainQueue = MainQueue::shared();
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeStep_));
    auto previous = Clock::now();
    auto nextTick = previous;
    for (int frame = 0; frame < frames; ++frame) {
        mainQueue.drain();
        double deltaTime = timeStep_;
        if (pacedInRealTime) {
            // Work that arrives early is run at once, then the wait goes on for the rest of the
            // frame.
            while (Clock::now() < nextTick) {
                if (mainQueue.waitForWork(nextTick - Clock::now()))
                    mainQueue.drain();
            }
            const auto now = Clock::now();
            deltaTime = std::chrono::duration<double>(now - previous).count();
            previous = now;
            // Counted from the due time, not from now, so small delays do not add up.
            nextTick += step;
        }
        tick(deltaTime);
    }
    mainQueue.drain();
}

} // namespace qz
