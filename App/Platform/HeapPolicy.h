#pragma once

#include <QTimer>
#include <chrono>
#include <cstddef>

namespace quorza {

// The C library's heap, set for a program that runs for days. Whole-world replies and response
// bodies of several megabytes pass through every minute; once one such block has been freed, the
// library's sliding threshold serves the next ones from the heap, and the holes they leave between
// long-lived blocks (tiles, aircraft) stay resident: memory creeps up though nothing leaks.
class HeapPolicy {
public:
    // Blocks of this size or more get pages of their own, given back as soon as they are freed.
    static constexpr std::size_t MMAP_THRESHOLD = 1 << 20;
    // Free memory beyond this at the top of the heap goes back at once.
    static constexpr std::size_t TRIM_THRESHOLD = 8 << 20;
    // How often the free pages inside the heap go back.
    static constexpr std::chrono::seconds TRIM_PERIOD{60};

    // Fixes the thresholds and trims the heap every period while it lives (main thread).
    HeapPolicy();
    HeapPolicy(const HeapPolicy &) = delete;
    HeapPolicy &operator=(const HeapPolicy &) = delete;

    // Sets the fixed thresholds; false where the C library has no such settings.
    static bool fixThresholds();
    // Gives the free pages inside the heap back to the system.
    static void trim();

private:
    QTimer timer_;
};

} // namespace quorza
