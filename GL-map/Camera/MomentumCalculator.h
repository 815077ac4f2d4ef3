#pragma once

#include "Math/Vector2.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

namespace qz {

// The recent speed of a gesture value (a Double or a Vector2), in value per display frame: a
// multiplier of 1 measures frames of 15 ms, larger ones longer frames.
template <typename T>
struct MomentumCalculator {
    struct Sample {
        T value;
        double timestamp = 0;
    };

    static constexpr std::size_t MAX_SAMPLES = 6;
    // A mouse reports moves microseconds apart: a speed is measured over at least one display frame,
    // and as many samples are kept as that takes (up to a bound, for events without time between them).
    static constexpr double MIN_TIME_SPAN = 1.0 / 30;
    static constexpr std::size_t MAX_SAMPLES_IN_MIN_SPAN = 64;
    // Samples this much older than the newest do not count: a pointer that stood still that long
    // before it lifted has no speed left.
    static constexpr double STILL_TIME = 0.11;

    std::vector<Sample> values;
    double multiplier = 1;
    // The largest speed velocity() reports, by length.
    double maximumSpeed = std::numeric_limits<double>::infinity();

    constexpr explicit MomentumCalculator(double multiplier,
                                          double maximumSpeed = std::numeric_limits<double>::infinity())
        : multiplier(multiplier), maximumSpeed(maximumSpeed) {}

    // Keeps the latest samples only. `timestamp` is in seconds.
    void add(const T &value, double timestamp) {
        values.push_back({value, timestamp});
        while (values.size() > MAX_SAMPLES &&
               (values.size() > MAX_SAMPLES_IN_MIN_SPAN || timestamp - values[1].timestamp >= MIN_TIME_SPAN))
            values.erase(values.begin());
    }

    void clear() { values.clear(); }

    // From the oldest recent sample to the newest; zero when that gives no finite speed.
    T velocity() const {
        if (values.empty())
            return T{};
        const Sample &last = values.back();
        auto first = values.begin();
        while (last.timestamp - first->timestamp > STILL_TIME)
            ++first;
        const double span = std::max(last.timestamp - first->timestamp, MIN_TIME_SPAN);
        const double frames = span * 1000 / 15 / multiplier;
        const T velocity = (last.value - first->value) / frames;
        const double speed = length(velocity);
        if (!std::isfinite(speed))
            return T{};
        return speed > maximumSpeed ? velocity * (maximumSpeed / speed) : velocity;
    }

private:
    static double length(const T &value) {
        if constexpr (std::is_same_v<T, Vector2>)
            return value.length();
        else
            return std::abs(value);
    }
};

} // namespace qz
