/*
 * Measures drawing speed as a state machine stepped by each swapped frame. It waits for the first
 * aircraft, lets the scene settle, then flies the route leg by leg while collecting frame gaps,
 * and finally prints the figures and quits the application. All times are milliseconds on one
 * clock that starts in the constructor, so the object must be created early for the first-traffic
 * figure to mean anything.
 */
#include "Platform/FrameReport.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraLookAtAnimation.h"
#include "Math/Constants.h"
#include "Math/GlobeProjection.h"
#include "Platform/MapWidget.h"
#include "Platform/QZMapView.h"
#include "Renderer/Model/MarkerManager.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <ostream>

namespace quorza {

namespace {
// The height is scaled by the Earth's radius when the leg is flown: 0.02 is roughly 127 km above
// the ground.
struct Leg {
    qz::LatLon target;
    double heightInEarthRadii;
    double tilt;
};

// Borders from high up, airport labels and nearby aircraft low down, the whole traffic from space.
const Leg ROUTE[] = {
    {qz::LatLon(48, 8), 0.6, 0},
    {qz::LatLon(51.47, -0.45), 0.02, 40},
    {qz::LatLon(40.64, -73.78), 0.3, 20},
    {qz::LatLon(35, -40), 2.5, 0},
};
constexpr double LEG_SECONDS = 3;
// After the first traffic: the models' first draws and the first labels are not what is measured.
constexpr double SETTLE_MS = 5000;
} // namespace

FrameReport::FrameReport(int frames, std::ostream &out) : frames_(frames), out_(out) {
    clock_.start();
}

void FrameReport::attach(MapWidget &mapWidget) {
    mapWidget_ = &mapWidget;
    connect(&mapWidget, &MapWidget::frameSwapped, this, &FrameReport::frameDidSwap);
}

double FrameReport::quantile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    // Nearest rank: a share of 0.5 over 5 values gives ceil(2.5) = 3, the third smallest, at index
    // 2. A share of 0 gives rank 0, which is raised to 1 to stay inside the vector.
    const auto rank =
        static_cast<std::size_t>(std::ceil(std::clamp(share, 0.0, 1.0) * double(values.size())));
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(rank, 1) - 1);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

void FrameReport::frameDidSwap() {
    qz::QZMapView *view = mapWidget_->mapView();
    if (!view)
        return;
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    aircraft_ = view->markerManager().markerCount();
    switch (stage_) {
    case Stage::waitingForTraffic:
        if (aircraft_ > 0) {
            firstTrafficMs_ = stageStartMs_ = now;
            stage_ = Stage::settling;
        }
        break;
    case Stage::settling:
        if (now - stageStartMs_ >= SETTLE_MS) {
            stage_ = Stage::flying;
            flyNextLeg();
        }
        break;
    case Stage::flying:
        // The frame that ended the settling stage set lastFrameMs_, so the first value recorded is
        // already a true gap between two frames.
        frameTimes_.push_back(now - lastFrameMs_);
        if (static_cast<int>(frameTimes_.size()) >= frames_)
            finish();
        else if (!view->camera().animation())
            flyNextLeg();
        break;
    case Stage::done:
        break;
    }
    // Updated in every stage, not just in flight, or the first gap would include the whole wait.
    lastFrameMs_ = now;
}

void FrameReport::flyNextLeg() {
    qz::QZMapView *view = mapWidget_->mapView();
    // The index wraps, so after the fourth leg the route starts again and any number of frames can
    // be measured.
    const Leg &leg = ROUTE[leg_++ % std::size(ROUTE)];
    qz::MapCamera &camera = view->camera();
    camera.setAnimation(std::make_shared<qz::MapCameraLookAtAnimation>(
        camera, qz::GlobeProjection().latLonToWorldPosition(leg.target), leg.tilt,
        leg.heightInEarthRadii * qz::EARTH_RADIUS, LEG_SECONDS));
    view->markAsDirty();
}

void FrameReport::finish() {
    // Frames may still be swapped before the event loop ends; the done stage keeps them from
    // reporting twice.
    stage_ = Stage::done;
    out_ << "main screen: " << aircraft_ << " aircraft; first frame with traffic "
         << std::lround(firstTrafficMs_) << " ms after start; frame time over " << frameTimes_.size()
         << " frames of the flight: median " << quantile(frameTimes_, 0.5) << " ms, 90th percentile "
         << quantile(frameTimes_, 0.9) << " ms, longest " << quantile(frameTimes_, 1) << " ms\n"
         << std::flush;
    QCoreApplication::quit();
}

} // namespace quorza
