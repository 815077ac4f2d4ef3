#pragma once

#include "Math/Matrix3.h"
#include "Math/Matrix4.h"
#include "Platform/ARSession/ARPixelBuffer.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// Finds the printed marker in a camera image and from it the camera's pose over the table. The marker
// is id 0 of OpenCV's 4 x 4 ArUco dictionary (50 markers); the world is the one of the simulated
// table: origin at the marker's centre, +y out of the table, the marker's top edge towards -z.
class MarkerTracker {
public:
    static constexpr int MARKER_ID = 0;
    // Beyond this angle between the line of sight and the table's normal the pose is too unsure.
    static constexpr double MAX_VIEW_ANGLE = 75 * 0.017453292519943295;

    // The size when it is a sensible printed marker edge in metres, else the default (one line in the
    // log), so a bad setting never reaches the maths.
    static double usableMarkerSize(double size);

    // Pinhole intrinsics (as ARCamera's) for the given image size, and OpenCV's distortion
    // coefficients (k1, k2, p1, p2[, k3...]; empty for none).
    struct Calibration {
        Matrix3 intrinsics = Matrix3::identity();
        Vector2 imageResolution;
        std::vector<double> distortion;

        // The same camera at another image size (a scaled sensor).
        Calibration scaledTo(Vector2 resolution) const;
    };

    enum class Outcome { tracked, notVisible, grazingAngle, unusableImage };

    struct Result {
        Outcome outcome = Outcome::notVisible;
        // Camera-to-world (ARCamera's camera axes), when tracked.
        std::optional<Matrix4> cameraTransform;
        // Corners found in the image, put on the table plane; only when tracked.
        std::vector<Vector3> featurePoints;
    };

    // Without a calibration every image size gets the default one; a calibration without a size is
    // taken for the size of the first image.
    MarkerTracker(double markerSize, std::optional<Calibration> calibration);
    ~MarkerTracker();
    MarkerTracker(const MarkerTracker &) = delete;
    MarkerTracker &operator=(const MarkerTracker &) = delete;

    // Looks at the luma plane of one frame. A plane of another size than the calibration's is tracked
    // with the calibration scaled to it; a plane that is not one byte a pixel, or too small, is
    // unusable.
    Result track(const ARPixelPlane &luma);

    double markerSize() const { return markerSize_; }
    // The calibration used for images of this size.
    Calibration calibrationFor(Vector2 imageResolution);

    // A calibration from OpenCV YAML or XML with `camera_matrix` (3 x 3) and optionally
    // `distortion_coefficients`, `image_width`, `image_height`; none with the reason when unreadable.
    static std::optional<Calibration> readCalibration(const std::filesystem::path &file, std::string *error);
    // The default: square pixels, centred, a 60° horizontal field of view.
    static Calibration defaultCalibration(Vector2 imageResolution);

    // The marker as printed: black cells (1 = black) of the 6 x 6 grid including its border, row by
    // row from the top-left.
    static std::vector<int> markerCells();

private:
    struct Detector;
    double markerSize_;
    std::optional<Calibration> calibration_;
    std::unique_ptr<Detector> detector_;
};

} // namespace qz
