#include "Platform/HeadlessSession.h"

#include "Platform/Image/ImageEncoder.h"
#include "Platform/MapSnapshotter.h"
#include "Platform/StartView.h"

#include <fstream>
#include <ostream>
#include <vector>

namespace quorza {

namespace {
constexpr int VIEW_WIDTH = 1024;
constexpr int VIEW_HEIGHT = 768;
// Imagery that takes longer than this is left out of the picture.
constexpr double IMAGERY_TIMEOUT_SECONDS = 20;
} // namespace

int HeadlessSession::run(std::ostream &out, std::ostream &err) {
    std::string error;
    auto snapshotter = qz::MapSnapshotter::create(VIEW_WIDTH, VIEW_HEIGHT, error, mapOptions_);
    if (!snapshotter) {
        err << "quorza3d: cannot draw without a window: " << error << "\n";
        return 1;
    }
    snapshotter->setCamera({START_VIEW, START_VIEW.height(), 0, 0});

    // In real time, so that the imagery arrives before the picture is taken.
    const auto image = snapshotter->snapshotWhenTilesSettle(frames_, IMAGERY_TIMEOUT_SECONDS);
    if (!image) {
        err << "quorza3d: no frame was drawn\n";
        return 1;
    }
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(output_, ec);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    // The quick encoding: the best one takes longer than drawing the globe.
    const std::vector<std::uint8_t> png = qz::ImageEncoder::encodeFastPNG(*image);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(png.data()), static_cast<std::streamsize>(png.size()));
    if (png.empty() || !file.flush()) {
        err << "quorza3d: cannot write " << path.string() << "\n";
        return 1;
    }
    out << path.string() << "\n";
    return 0;
}

} // namespace quorza
