/*
 * Finds one printed marker in a luma image and works out where the camera is relative to it, with
 * the marker lying on the table at the world's origin. track checks the image, gets a calibration
 * fitted to its size, detects the marker, solves the pose and turns it into world axes. It then
 * casts rays through image corners onto the table to make feature points. The calibration comes
 * from readCalibration or, without one, from a default field of view, and calibrationFor may fill
 * in its missing size on first use.
 */
#include "Platform/ARSession/MarkerTracker.h"

#include "Platform/ARSession/ARCamera.h"
#include "Platform/ARSession/ARSession.h"
#include "Platform/ARSession/CalibrationFile.h"
#include "Support/Log.h"

#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <fstream>
#include <iterator>

namespace qz {

namespace {

constexpr double DEFAULT_FIELD_OF_VIEW = 60 * DEG2RAD;
constexpr double MIN_MARKER_SIZE = 0.01;
constexpr double MAX_MARKER_SIZE = 2;
constexpr int MIN_IMAGE_SIDE = 32;
constexpr int MAX_IMAGE_SIDE = 8192;
constexpr int MAX_FEATURE_POINTS = 150;
// Feature points further away than this are not on the table.
constexpr double MAX_FEATURE_DISTANCE = 3;

cv::Mat cameraMatrix(const Matrix3 &k) {
    // Matrix3 names its elements column first, so m31 and m32 are the principal point; OpenCV is
    // filled row by row.
    return (cv::Mat_<double>(3, 3) << k.m11, k.m21, k.m31, k.m12, k.m22, k.m32, 0, 0, 1);
}

// Marker space (x right, y to the marker's top, z out of it) to world space (y up, top towards -z).
const Matrix4 MARKER_TO_WORLD{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
// ARCamera axes (y up, looking down -z) to OpenCV's camera axes (y down, looking down +z).
const Matrix4 FLIP_YZ = Matrix4::fromScale({1, -1, -1});

} // namespace

struct MarkerTracker::Detector {
    cv::Ptr<cv::aruco::Dictionary> dictionary = cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
    cv::Ptr<cv::aruco::DetectorParameters> parameters = [] {
        auto p = cv::aruco::DetectorParameters::create();
        // The pose rests on four corners alone, so they are refined to fractions of a pixel;
        // errors there go straight into the pose.
        p->cornerRefinementMethod = cv::aruco::CORNER_REFINE_SUBPIX;
        return p;
    }();
};

MarkerTracker::Calibration MarkerTracker::Calibration::scaledTo(Vector2 resolution) const {
    if (resolution == imageResolution || imageResolution.x <= 0 || imageResolution.y <= 0) {
        return *this;
    }
    // Focal length and principal point scale with the image. From 640 x 480 to 1280 x 720, sx is 2
    // and sy 1.5, so a centre of (320, 240) becomes (640, 360). The distortion coefficients stay,
    // as they apply to coordinates already divided by the focal length.
    const double sx = resolution.x / imageResolution.x;
    const double sy = resolution.y / imageResolution.y;
    Calibration scaled = *this;
    scaled.imageResolution = resolution;
    scaled.intrinsics.m11 *= sx;
    scaled.intrinsics.m31 *= sx;
    scaled.intrinsics.m22 *= sy;
    scaled.intrinsics.m32 *= sy;
    return scaled;
}

double MarkerTracker::usableMarkerSize(double size) {
    if (std::isfinite(size) && size >= MIN_MARKER_SIZE && size <= MAX_MARKER_SIZE) {
        return size;
    }
    qzLog("The AR marker size " + std::to_string(size) + " m is not usable; taking " +
          std::to_string(DEFAULT_AR_MARKER_SIZE) + " m");
    return DEFAULT_AR_MARKER_SIZE;
}

MarkerTracker::MarkerTracker(double markerSize, std::optional<Calibration> calibration)
    : markerSize_(usableMarkerSize(markerSize)), calibration_(std::move(calibration)),
      detector_(std::make_unique<Detector>()) {}

MarkerTracker::~MarkerTracker() = default;

MarkerTracker::Calibration MarkerTracker::calibrationFor(Vector2 imageResolution) {
    if (!calibration_) {
        return defaultCalibration(imageResolution);
    }
    // A calibration without a size takes that of the first image and keeps it, so later images of
    // another size are scaled from there.
    if (calibration_->imageResolution.x <= 0 || calibration_->imageResolution.y <= 0) {
        calibration_->imageResolution = imageResolution;
    }
    return calibration_->scaledTo(imageResolution);
}

MarkerTracker::Calibration MarkerTracker::defaultCalibration(Vector2 imageResolution) {
    return {ARCamera::intrinsicsForFieldOfView(imageResolution, DEFAULT_FIELD_OF_VIEW), imageResolution, {}};
}

std::optional<MarkerTracker::Calibration> MarkerTracker::readCalibration(const std::filesystem::path &file,
                                                                         std::string *error) {
    const auto fail = [&](std::string reason) -> std::optional<Calibration> {
        if (error) {
            *error = "The camera calibration " + file.string() + " " + reason;
        }
        return std::nullopt;
    };
    std::error_code missing;
    if (!std::filesystem::is_regular_file(file, missing)) {
        return fail("cannot be read");
    }
    // A calibration is a few hundred bytes; anything much bigger is not one.
    constexpr std::uintmax_t MAX_FILE_BYTES = 1 << 20;
    // file_size reports failure through missing, which is therefore tested after the call.
    if (std::filesystem::file_size(file, missing) > MAX_FILE_BYTES || missing) {
        return fail("is not OpenCV YAML or XML");
    }
    std::ifstream stream(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without being at its end.
    if (!stream && !stream.eof()) {
        return fail("cannot be read");
    }
    const auto storage = CalibrationFile::parse(std::move(text));
    if (!storage) {
        return fail("is not OpenCV YAML or XML");
    }
    const auto k = storage->matrix("camera_matrix");
    if (!k || k->rows != 3 || k->cols != 3) {
        return fail("has no 3 x 3 camera_matrix");
    }
    Calibration calibration;
    // The file's data runs row by row and Matrix3 is filled column by column: data[0] and data[4]
    // are the focal lengths, data[2] and data[5] the principal point. Skew, data[1], is dropped.
    calibration.intrinsics = {k->data[0], 0, 0, 0, k->data[4], 0, k->data[2], k->data[5], 1};
    if (!(calibration.intrinsics.m11 > 0) || !(calibration.intrinsics.m22 > 0)) {
        return fail("has an unusable camera_matrix");
    }
    // Coefficients that are absent or that matrix cannot read count as no distortion; OpenCV's
    // model needs at least four.
    if (const auto distortion = storage->matrix("distortion_coefficients")) {
        calibration.distortion = distortion->data;
        if (calibration.distortion.size() < 4) {
            return fail("has too few distortion_coefficients");
        }
    }
    // Without a size the matrix is taken for whatever size the camera delivers.
    const double width = storage->number("image_width").value_or(0);
    const double height = storage->number("image_height").value_or(0);
    if (width >= 1 && height >= 1 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE) {
        calibration.imageResolution = {std::floor(width), std::floor(height)};
    }
    return calibration;
}

std::vector<int> MarkerTracker::markerCells() {
    cv::Mat image;
    // Six pixels a side give one pixel per cell: 4 x 4 bits and a border one cell wide. The result
    // is 36 values, row by row, with 1 for black.
    cv::aruco::drawMarker(cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50), MARKER_ID, 6, image, 1);
    std::vector<int> cells;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 6; ++column) {
            cells.push_back(image.at<std::uint8_t>(row, column) == 0 ? 1 : 0);
        }
    }
    return cells;
}

MarkerTracker::Result MarkerTracker::track(const ARPixelPlane &luma) {
    Result result;
    // These checks must come before the bytes are wrapped in a cv::Mat, which takes the given size
    // on trust and would read past a short buffer.
    if (luma.channels != 1 || luma.width < MIN_IMAGE_SIDE || luma.height < MIN_IMAGE_SIDE ||
        luma.width > MAX_IMAGE_SIDE || luma.height > MAX_IMAGE_SIDE ||
        luma.bytes.size() < luma.bytesPerRow() * luma.height) {
        result.outcome = Outcome::unusableImage;
        return result;
    }
    const Vector2 resolution{double(luma.width), double(luma.height)};
    const Calibration calibration = calibrationFor(resolution);
    // Wraps the plane's bytes without copying, so luma must outlive image. The const_cast is
    // needed by the constructor; the calls below only read the pixels.
    const cv::Mat image(luma.height, luma.width, CV_8UC1, const_cast<std::uint8_t *>(luma.bytes.data()));

    std::vector<std::vector<cv::Point2f>> corners;
    std::vector<int> ids;
    cv::aruco::detectMarkers(image, detector_->dictionary, corners, ids, detector_->parameters);
    const auto found = std::find(ids.begin(), ids.end(), MARKER_ID);
    if (found == ids.end()) {
        return result;
    }
    const double h = markerSize_ / 2;
    // Top left, top right, bottom right, bottom left: the order in which detectMarkers gives
    // corners and which SOLVEPNP_IPPE_SQUARE demands. A 0.10 m marker starts at (-0.05, 0.05, 0).
    const std::vector<cv::Point3d> objectPoints{{-h, h, 0}, {h, h, 0}, {h, -h, 0}, {-h, -h, 0}};
    const cv::Mat k = cameraMatrix(calibration.intrinsics);
    // An empty list gives an empty Mat, which OpenCV takes as no distortion.
    const cv::Mat distortion(calibration.distortion, true);
    cv::Mat rvec;
    cv::Mat tvec;
    if (!cv::solvePnP(objectPoints, corners[found - ids.begin()], k, distortion, rvec, tvec, false,
                      cv::SOLVEPNP_IPPE_SQUARE)) {
        return result;
    }
    cv::Mat r;
    cv::Rodrigues(rvec, r);
    // Marker to OpenCV camera: x_cam = R x_marker + t.
    Matrix4 markerToCamera = Matrix4::identity();
    // Matrix4 also names the column first, so r(0, 1) goes to m21 and the translation to m41, m42
    // and m43.
    markerToCamera.m11 = r.at<double>(0, 0);
    markerToCamera.m21 = r.at<double>(0, 1);
    markerToCamera.m31 = r.at<double>(0, 2);
    markerToCamera.m12 = r.at<double>(1, 0);
    markerToCamera.m22 = r.at<double>(1, 1);
    markerToCamera.m32 = r.at<double>(1, 2);
    markerToCamera.m13 = r.at<double>(2, 0);
    markerToCamera.m23 = r.at<double>(2, 1);
    markerToCamera.m33 = r.at<double>(2, 2);
    markerToCamera.m41 = tvec.at<double>(0);
    markerToCamera.m42 = tvec.at<double>(1);
    markerToCamera.m43 = tvec.at<double>(2);
    // Read from right to left: ARCamera axes to OpenCV's, camera to marker, marker to world. A
    // camera 0.5 m straight above the marker ends up at (0, 0.5, 0).
    const Matrix4 transform = MARKER_TO_WORLD * markerToCamera.inverse() * FLIP_YZ;

    // The line of sight to the marker against the table's normal.
    const Vector3 eye = transform * Vector3::zero();
    // The y of the unit vector is the cosine of the angle to the normal: an eye at (0, 0.3, 0.4)
    // gives 0.6, about 53 degrees. The clamp keeps rounding above 1 from making acos return NaN.
    // An eye at or below the table is refused first.
    if (eye.y <= 0 || std::acos(std::clamp(eye.normalized().y, -1.0, 1.0)) > MAX_VIEW_ANGLE) {
        result.outcome = Outcome::grazingAngle;
        return result;
    }
    result.outcome = Outcome::tracked;
    result.cameraTransform = transform;

    ARCamera camera;
    camera.transform = transform;
    camera.intrinsics = calibration.intrinsics;
    camera.imageResolution = resolution;
    std::vector<cv::Point2f> points;
    cv::goodFeaturesToTrack(image, points, MAX_FEATURE_POINTS, 0.01, 8);
    // undistortPoints does not accept an empty list, hence the first test.
    if (!points.empty() && !calibration.distortion.empty()) {
        std::vector<cv::Point2f> undistorted;
        // Passing k again as the last argument returns pixels; without it the points would be in
        // normalized coordinates.
        cv::undistortPoints(points, undistorted, k, distortion, cv::noArray(), k);
        points = std::move(undistorted);
    }
    for (const cv::Point2f &p : points) {
        const Vector3 direction = camera.rayDirection({p.x / resolution.x, p.y / resolution.y});
        // A level or rising ray does not meet the table in front of the camera, and a level one
        // would divide by zero below.
        if (direction.y >= 0) {
            continue;
        }
        // The ray meets y = 0 where eye.y + distance * direction.y is 0: a height of 0.5 and a
        // direction.y of -0.5 give 1.
        const double distance = -eye.y / direction.y;
        if (distance < MAX_FEATURE_DISTANCE) {
            Vector3 point = eye + direction * distance;
            // Removes the rounding left over, so the point lies exactly on the table.
            point.y = 0;
            result.featurePoints.push_back(point);
        }
    }
    return result;
}

} // namespace qz
