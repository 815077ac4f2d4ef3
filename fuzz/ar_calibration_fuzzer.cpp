// Camera calibration files for the webcam AR session (OpenCV YAML or XML): any bytes give a usable
// calibration or a reason, never a crash or an exception.
#include "Platform/ARSession/MarkerTracker.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ar-calibration-fuzz-" + std::to_string(getpid()) + ".yml");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(data), std::streamsize(size));
    std::string error;
    if (const auto calibration = qz::MarkerTracker::readCalibration(file, &error)) {
        if (!(calibration->intrinsics.m11 > 0) || !(calibration->intrinsics.m22 > 0))
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
