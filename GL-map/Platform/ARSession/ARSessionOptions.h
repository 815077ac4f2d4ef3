#pragma once

#include <filesystem>
#include <string>

namespace qz {

// Edge of the printed marker's black square in metres unless a setting says otherwise.
inline constexpr double DEFAULT_AR_MARKER_SIZE = 0.10;

struct ARSessionOptions {
    // "simulated", or a V4L2 device such as "/dev/video0" (a bare number N means /dev/videoN).
    std::string camera = "simulated";
    // Edge of the printed marker's black square in metres.
    double markerSize = DEFAULT_AR_MARKER_SIZE;
    // OpenCV YAML with camera_matrix and distortion_coefficients; empty for intrinsics from a 60° field
    // of view.
    std::filesystem::path calibrationFile;
};

// The camera AR uses unless told otherwise: the first V4L2 device when there is one, else
// "simulated".
std::string defaultARCamera();

} // namespace qz
