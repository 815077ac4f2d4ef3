#pragma once

#include "MapOptions.h"

#include <filesystem>
#include <iosfwd>

namespace quorza {

// The program's main job without a window system: draws the globe at the start view offscreen,
// runs it in real time so that imagery arrives, and writes the last frame as a PNG.
class HeadlessSession {
public:
    HeadlessSession(int frames, std::filesystem::path output, qz::MapOptions mapOptions)
        : frames_(frames), output_(std::move(output)), mapOptions_(std::move(mapOptions)) {}
    // Prints the PNG's path on `out`, or one line on `err`. Returns the process exit code.
    int run(std::ostream &out, std::ostream &err);

private:
    int frames_;
    std::filesystem::path output_;
    qz::MapOptions mapOptions_;
};

} // namespace quorza
