/*
 * Numbers anchors from one atomic counter, so threads can create them concurrently.
 */
#include "Platform/ARSession/ARAnchor.h"

#include <atomic>

namespace qz {

std::uint64_t ARAnchor::nextIdentifier() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace qz
