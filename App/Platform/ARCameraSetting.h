#pragma once

#include "MapOptions.h"

#include <filesystem>
#include <string>

namespace quorza {

struct CommandLine;

// Which camera augmented reality tracks the table with: the command line's --ar-camera, else the
// first video device that opens, else the simulated camera.
class ARCameraSetting {
public:
    static void apply(const CommandLine &commandLine, qz::MapOptions &options);
    // The first of /dev/video0 … /dev/video9 (under `devices`) that opens for reading, or "simulated".
    static std::string defaultCamera(const std::filesystem::path &devices = "/dev");
};

} // namespace quorza
