#pragma once

#include "PlaneMarker.h"

namespace quorza {

// Santa's sleigh (data type 98): a plane marker drawn with the sleigh model set whose track is
// striped red and green. Selecting it opens the Santa panel instead of the aircraft panel.
class SantaMarker : public PlaneMarker {
public:
    static constexpr qz::Color TRACK_RED{214 / 255.0, 0, 0, 1};
    static constexpr qz::Color TRACK_GREEN{0, 163 / 255.0, 61 / 255.0, 1};

    using PlaneMarker::PlaneMarker;

protected:
    qz::Color trackColor(std::size_t index, double height) const override;
    qz::Color estimatedSegmentColor(std::size_t count, double height) const override;
};

} // namespace quorza
