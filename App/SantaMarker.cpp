/*
 * Colours the track by parity alone, even red and odd green; the height plays no part.
 */
#include "SantaMarker.h"

namespace quorza {

qz::Color SantaMarker::trackColor(std::size_t index, double) const {
    return index % 2 == 0 ? TRACK_RED : TRACK_GREEN;
}

qz::Color SantaMarker::estimatedSegmentColor(std::size_t count, double) const {
    return count % 2 == 1 ? TRACK_GREEN : TRACK_RED;
}

} // namespace quorza
