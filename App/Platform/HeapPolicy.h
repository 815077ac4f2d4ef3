#pragma once

#include <QTimer>
#include <chrono>
#include <cstddef>

namespace quorza {

// The C library's heap, set for a program that runs for days. Replies of several megabytes pass
// through every minute, and drawing a frame can briefly take tens of megabytes more. The library
// keeps what is freed, and once a large block has been freed its sliding threshold serves the next
// ones from the heap too: resident memory ratchets up with every new peak though nothing leaks.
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
