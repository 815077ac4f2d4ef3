#pragma once

#include "Platform/ARSession/ARFrame.h"
#include "Platform/ARSession/ARPlaneAnchor.h"
#include "Platform/ARSession/ARSessionOptions.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qz {

class ARSession;

struct ARWorldTrackingConfiguration {
    enum class PlaneDetection { none, horizontal };
    PlaneDetection planeDetection = PlaneDetection::horizontal;
    bool isLightEstimationEnabled = true;
};

enum class ARSessionRunOptions : unsigned {
    none = 0,
    resetTracking = 1u << 0,
    removeExistingAnchors = 1u << 1,
};

template <>
struct IsARFlagSet<ARSessionRunOptions> : std::true_type {};

// Why a session could not be made or stopped working; `message` is one line for the screen.
struct ARSessionError {
    enum class Code {
        cameraNotFound,
        cameraBusy,
        cameraLost,
        unsupportedFrame,
        unreadableCalibration,
    };
    Code code = Code::cameraNotFound;
    std::string message;
};

// Told on the main thread of everything the session sees. Every requirement has an empty default.
class ARSessionDelegate {
public:
    virtual ~ARSessionDelegate() = default;
    virtual void sessionDidUpdate(ARSession &, const std::shared_ptr<const ARFrame> &) {}
    virtual void sessionDidAdd(ARSession &, const std::vector<std::shared_ptr<const ARAnchor>> &) {}
    virtual void sessionDidUpdate(ARSession &, const std::vector<std::shared_ptr<const ARAnchor>> &) {}
    virtual void sessionDidRemove(ARSession &, const std::vector<std::shared_ptr<const ARAnchor>> &) {}
    virtual void sessionCameraDidChangeTrackingState(ARSession &, const ARCamera &) {}
    virtual void sessionWasInterrupted(ARSession &) {}
    virtual void sessionInterruptionEnded(ARSession &) {}
    virtual void sessionDidFailWithError(ARSession &, const ARSessionError &) {}
};

// What a source saw in one image, before the session adds its anchors.
struct ARCapture {
    // A plane the source tracks; `sourceIdentifier` stays the same while it is the same plane.
    struct Plane {
        int sourceIdentifier = 0;
        Matrix4 transform = Matrix4::identity();
        Vector3 center;
        Vector3 extent;
    };
    ARFrame frame;
    std::vector<Plane> planes;
};

// A world-tracking session: camera frames with the camera's pose, feature points and detected
// horizontal planes, hit tests against them, and anchors of the host's. Made by makeARSession.
// run, pause, add and remove, and every delegate call, happen on the main thread; sources make their
// frames on a thread of their own and hand them over with submit.
class ARSession {
public:
    virtual ~ARSession();
    ARSession(const ARSession &) = delete;
    ARSession &operator=(const ARSession &) = delete;

    // Not owned: whoever owns the session is its delegate or clears it.
    void setDelegate(ARSessionDelegate *delegate) { delegate_ = delegate; }
    ARSessionDelegate *delegate() const { return delegate_; }

    // Starts (or restarts) capture. Without plane detection no planes are reported.
    void run(const ARWorldTrackingConfiguration &configuration,
             ARSessionRunOptions options = ARSessionRunOptions::none);
    // Stops capture; the current frame and the anchors stay.
    void pause();
    bool isRunning() const { return running_; }

    std::shared_ptr<const ARFrame> currentFrame() const { return currentFrame_; }

    // Anchors join the next frame. Removing a detected plane makes the source look for it anew.
    void add(std::shared_ptr<const ARAnchor> anchor);
    void remove(const ARAnchor &anchor);

    // What the session reads from, e.g. "simulated" or "/dev/video0".
    virtual std::string cameraName() const = 0;

protected:
    ARSession();

    virtual void startCapture(const ARWorldTrackingConfiguration &configuration) = 0;
    virtual void stopCapture() = 0;
    // A detected plane was removed through remove(); the source may report it again after a new scan.
    virtual void planeRemoved(int sourceIdentifier) = 0;

    // From any thread: the newest capture, delivered on the main queue. An older capture that the main
    // thread has not taken yet is replaced, so a slow main thread never falls behind.
    void submit(ARCapture capture);
    // From any thread: interruption, its end and failure, delivered on the main queue in order.
    void submitInterruption(bool began);
    void submitFailure(ARSessionError error);
    // Main thread: delivers a capture, an interruption or its end at once.
    void deliver(ARCapture capture);
    void notifyInterruption(bool began);
    void notifyFailure(const ARSessionError &error);

private:
    void deliverPending();
    // Runs work on the main queue unless the session is gone by then.
    void onMainQueue(std::function<void()> work);

    ARSessionDelegate *delegate_ = nullptr;
    bool running_ = false;
    bool detectsPlanes_ = true;
    std::shared_ptr<const ARFrame> currentFrame_;
    std::vector<std::shared_ptr<const ARAnchor>> hostAnchors_;
    // Detected planes by their source identifier.
    std::unordered_map<int, std::shared_ptr<const ARPlaneAnchor>> planes_;
    // Planes removed by the host, ignored until a capture no longer has them.
    std::vector<int> suppressedPlanes_;
    std::vector<std::shared_ptr<const ARAnchor>> added_;
    std::vector<std::shared_ptr<const ARAnchor>> removed_;
    std::optional<std::pair<ARTrackingState, ARTrackingStateReason>> lastTrackingState_;

    std::mutex pendingMutex_;
    std::optional<ARCapture> pending_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

struct ARSessionResult {
    std::shared_ptr<ARSession> session;
    // Set exactly when there is no session.
    std::optional<ARSessionError> error;
};

// Opens the camera at once, so a missing or busy device is told here, not later.
ARSessionResult makeARSession(const ARSessionOptions &options);
ARSessionResult makeARSession(std::string camera);

} // namespace qz
