#include "Platform/HeadlessSession.h"

#include "Map.h"
#include "Platform/Dispatch/HeadlessRunLoop.h"
#include "Platform/QZMapDelegate.h"

#include <iomanip>
#include <ostream>

namespace quorza {

namespace {
constexpr double START_LAT = 40.830437;
constexpr double START_LON = -28.828125;
constexpr double VIEW_WIDTH = 1024;
constexpr double VIEW_HEIGHT = 768;
} // namespace

int HeadlessSession::run(std::ostream &out) {
    qz::Map map({}, VIEW_WIDTH, VIEW_HEIGHT);
    qz::MapCamera &camera = map.camera();
    camera.lookAt(qz::LatLon(START_LAT, START_LON, 3 * qz::EARTH_RADIUS));

    int framesDrawn = 0;
    qz::HeadlessRunLoop runLoop;
    runLoop.run(
        frames_,
        [&](double deltaTime) {
            map.update(deltaTime);
            if (map.needsRedraw()) {
                ++framesDrawn;
                map.setNeedsRedraw(false);
            }
        },
        false);

    const qz::LatLon centre = camera.cartographicPosition();
    out << std::fixed << std::setprecision(4) << "Headless globe: " << frames_ << " frames at "
        << 1.0 / runLoop.timeStep() << " Hz, " << framesDrawn << " needing a draw; viewport centre at lat "
        << centre.lat() << ", lon " << centre.lon() << ", camera height " << camera.heightAboveEarth()
        << " units\n"
        << "No GPU renderer in this build yet: the scene runs, nothing is drawn.\n";
    return 0;
}

} // namespace quorza
