#include "FlightPathSmoother.h"

#include "Units.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quorza {

namespace {

void setHeight(FlightPathPoint &point, double metres) {
    point.coordinate.setHeight(metres);
    point.altitude = metres * METRES_TO_FEET;
}

// The median of the last five values fed in, kept sorted as they arrive.
class RunningMedian {
public:
    double add(double value) {
        if (count_ == WINDOW) {
            double oldest = recent_[next_];
            auto at = std::find(sorted_.begin(), sorted_.begin() + count_, oldest);
            std::copy(at + 1, sorted_.begin() + count_, at);
            --count_;
        }
        recent_[next_] = value;
        next_ = (next_ + 1) % WINDOW;
        auto at = std::upper_bound(sorted_.begin(), sorted_.begin() + count_, value);
        std::copy_backward(at, sorted_.begin() + count_, sorted_.begin() + count_ + 1);
        *at = value;
        ++count_;
        return count_ % 2 ? sorted_[count_ / 2] : (sorted_[count_ / 2 - 1] + sorted_[count_ / 2]) * 0.5;
    }

private:
    static constexpr std::size_t WINDOW = 5;
    std::array<double, WINDOW> recent_{};
    std::array<double, WINDOW> sorted_{};
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};

// Spikes out, then a running median; each spike test reads the heights as received.
void removeSpikes(std::vector<FlightPathPoint> &points) {
    const std::size_t n = points.size();
    std::vector<double> received(n);
    for (std::size_t i = 0; i < n; ++i)
        received[i] = points[i].coordinate.height();
    RunningMedian median;
    for (std::size_t i = 0; i < n; ++i) {
        double e = received[i == 0 ? 0 : i - 1], f = received[i], g = received[std::min(i + 1, n - 1)];
        if ((e < f && g < f) || (g > f && e > f))
            f = e * 0.5 + g * 0.5;
        setHeight(points[i], median.add(f));
    }
}

// Forward average over the point and the next three (the next two near the end); reads only
// points not yet written.
void averageForward(std::vector<FlightPathPoint> &points) {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t window = i + 11 < n ? 4 : 3;
        double sum = 0;
        for (std::size_t k = 0; k < window; ++k)
            sum += points[std::min(i + k, n - 1)].coordinate.height();
        setHeight(points[i], std::max(sum / double(window), 0.0));
    }
}

} // namespace

std::vector<FlightPathPoint> FlightPathSmoother::smooth(std::vector<FlightPathPoint> points) {
    removeSpikes(points);
    averageForward(points);
    return points;
}

} // namespace quorza
