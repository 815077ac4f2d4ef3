/*
 * Draws the tracker's marker pattern as a raster image or as a hand-built PDF. Both take the cell
 * pattern and the usable size from MarkerTracker, so the printed sheet agrees with what is
 * tracked. The raster rounds each cell to whole pixels, while the PDF places its cells in points,
 * centred on the page. The write functions only add file output to these two.
 */
#include "Platform/ARSession/ARMarkerSheet.h"

#include "Platform/ARSession/MarkerTracker.h"
#include "Platform/Image/ImageEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace qz {

namespace {

constexpr int GRID = 6;
constexpr double METRES_PER_INCH = 0.0254;
constexpr double A4_WIDTH = 595.28;
constexpr double A4_HEIGHT = 841.89;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

Image ARMarkerSheet::image(double markerSize, int dotsPerInch) {
    markerSize = MarkerTracker::usableMarkerSize(markerSize);
    dotsPerInch = std::clamp(dotsPerInch, 72, 1200);
    const std::vector<int> cells = MarkerTracker::markerCells();
    // Rounds one cell to whole pixels so that all cells are equal. At 0.12 m and 300 dots per inch
    // a cell is 236.2, so 236 pixels, and the image is 8 * 236 = 1888 pixels wide. The lower bound
    // of 1 prevents a division by zero in the loop.
    const int cell =
        std::max(1, static_cast<int>(std::lround(markerSize / METRES_PER_INCH * dotsPerInch / GRID)));
    Image image;
    image.width = image.height = (GRID + 2) * cell;
    image.pixels.assign(image.bytesPerRow() * image.height, 255);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Subtracting 1 skips the margin: its cells come out as -1 or GRID, and the range
            // checks below reject them before the pattern is indexed.
            const int row = y / cell - 1;
            const int column = x / cell - 1;
            if (row >= 0 && row < GRID && column >= 0 && column < GRID && cells[row * GRID + column]) {
                // Blackens the three colour bytes; the white fill above stays everywhere else.
                std::fill_n(image.pixel(x, y), 3, 0);
            }
        }
    }
    return image;
}

std::string ARMarkerSheet::pdf(double markerSize) {
    markerSize = MarkerTracker::usableMarkerSize(markerSize);
    const std::vector<int> cells = MarkerTracker::markerCells();
    // PDF units are 1/72 inch, so 0.12 m becomes about 340.16.
    const double side = markerSize / METRES_PER_INCH * 72;
    const double cell = side / GRID;
    const double left = (A4_WIDTH - side) / 2;
    // The upper edge of the square, since PDF y grows upwards from the bottom of the page.
    const double top = (A4_HEIGHT + side) / 2;
    std::string content = "0 g\n";
    for (int row = 0; row < GRID; ++row) {
        for (int column = 0; column < GRID; ++column) {
            if (cells[row * GRID + column]) {
                // A PDF rectangle starts at its lower-left corner, hence row + 1 for the vertical
                // position.
                content += number(left + column * cell) + " " + number(top - (row + 1) * cell) + " " +
                           number(cell) + " " + number(cell) + " re f\n";
            }
        }
    }
    const std::string millimetres = std::to_string(static_cast<int>(std::lround(markerSize * 1000)));
    content += "BT /F1 11 Tf " + number(left) + " " + number(top - side - 30) +
               " Td (Quorza 3D table marker. Print at 100 %: the black square must measure " + millimetres +
               " mm.) Tj ET\n";

    // The order is fixed: an object's number is its index plus 1, and references such as "4 0 R"
    // rely on it. The stream length is taken from the finished content, so nothing may be added to
    // it afterwards.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(A4_WIDTH) + " " + number(A4_HEIGHT) +
            "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string document = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        // Taken before the object is appended, because the cross-reference table needs the byte
        // where each object begins.
        offsets.push_back(document.size());
        document += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = document.size();
    // One more than the objects, for the free entry 0 that heads the table.
    document += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[24];
        // Each entry must be exactly 20 bytes, including the space before the newline; readers
        // seek by that size.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        document += entry;
    }
    document += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
    return document;
}

bool ARMarkerSheet::writePNG(const std::filesystem::path &path, double markerSize, int dotsPerInch) {
    return ImageEncoder::writePNG(image(markerSize, dotsPerInch), path.string());
}

bool ARMarkerSheet::writePDF(const std::filesystem::path &path, double markerSize) {
    // Binary mode keeps newlines from being translated, which would shift the recorded offsets.
    std::ofstream file(path, std::ios::binary);
    file << pdf(markerSize);
    // Flushing first brings buffered write errors into the result; a file that failed to open also
    // ends up false here.
    return static_cast<bool>(file.flush());
}

} // namespace qz
