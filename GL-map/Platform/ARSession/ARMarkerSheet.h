#pragma once

#include "Platform/Image/Image.h"

#include <filesystem>
#include <string>

namespace qz {

// The marker that the webcam session tracks, for printing: as a PNG, or as a one-page A4 PDF where
// its black square measures exactly the marker size when printed at 100 %.
class ARMarkerSheet {
public:
    // The marker with a white margin of one cell all round, at the given print resolution.
    static Image image(double markerSize, int dotsPerInch = 300);
    static std::string pdf(double markerSize);

    // False when the file cannot be written.
    static bool writePNG(const std::filesystem::path &path, double markerSize, int dotsPerInch = 300);
    static bool writePDF(const std::filesystem::path &path, double markerSize);
};

} // namespace qz
