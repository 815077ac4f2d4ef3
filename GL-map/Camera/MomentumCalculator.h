#pragma once

#include "Math/Vector2.h"

#include <cmath>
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

    std::vector<Sample> values;
    double multiplier = 1;

    constexpr explicit MomentumCalculator(double multiplier) : multiplier(multiplier) {}

    // Keeps the latest samples only. `timestamp` is in seconds.
    void add(const T &value, double timestamp) {
        if (values.size() >= MAX_SAMPLES)
            values.erase(values.begin());
        values.push_back({value, timestamp});
    }

    void clear() { values.clear(); }

    // From the oldest to the newest sample; zero when that gives no finite speed (fewer than two
    // samples, or no time between them).
    T velocity() const {
        if (values.empty())
            return T{};
        const Sample &first = values.front();
        const Sample &last = values.back();
        const double frames = (last.timestamp - first.timestamp) * 1000 / 15 / multiplier;
        const T velocity = (last.value - first.value) / frames;
        if constexpr (std::is_same_v<T, Vector2>) {
            if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y))
                return T{};
        } else {
            if (!std::isfinite(velocity))
                return T{};
        }
        return velocity;
    }
};

} // namespace qz
