#pragma once

#include "MapOptions.h"
#include "Math/LatLon.h"
#include "Platform/Image/Image.h"

#include <memory>
#include <optional>
#include <string>

namespace qz {

class EGLHeadlessContext;
class GPUDevice;
class GPUView;
class Map;

// A map drawn without a window: its own GL ES context, an offscreen drawable and a run loop of
// display-link ticks. Tools, render tests and the headless program all draw through it.
class MapSnapshotter {
public:
    struct Camera {
        LatLon target{0, 0, 0};
        // World units above the globe (clamped to the camera's limits).
        double height = 1.5 * 5102.5096;
        double tilt = 0;
        double heading = 0;
    };
    struct Statistics {
        int framesUpdated = 0;
        int framesDrawn = 0;
        bool tilesSettled = false;
    };

    // None, with one line in `error`, when no GL ES 3.1 context can be made. Width and height are
    // in points; the image has `pixelScale` pixels per point.
    static std::unique_ptr<MapSnapshotter> create(int width, int height, std::string &error,
                                                  MapOptions options = {}, double pixelScale = 1);
    ~MapSnapshotter();

    Map &map() { return *map_; }
    const std::shared_ptr<GPUDevice> &device() const { return device_; }

    void setCamera(const Camera &camera);
    // Shows the user's location from the map options' source where the camera is, without the
    // flight there; false when no source is configured.
    bool showUserLocation();
    // Runs `frames` frames of 1/30 s, drawing those that need it (always the last), and returns
    // the last frame.
    std::optional<Image> snapshot(int frames);
    // Runs at least `frames` frames in real time, serving the main queue between them, until no
    // tile is loading and no finished load is left to choose tiles by (or `timeoutSeconds` pass);
    // draws the last frame and returns it.
    std::optional<Image> snapshotWhenTilesSettle(int frames, double timeoutSeconds);
    const Statistics &statistics() const { return statistics_; }

private:
    MapSnapshotter() = default;
    void runFrame(double deltaTime, bool forceDraw);
    std::optional<Image> lastFrame();

    std::unique_ptr<EGLHeadlessContext> context_;
    std::shared_ptr<GPUDevice> device_;
    std::shared_ptr<GPUView> view_;
    std::unique_ptr<Map> map_;
    Statistics statistics_;
};

} // namespace qz
