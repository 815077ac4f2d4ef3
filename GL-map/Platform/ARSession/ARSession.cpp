/*
 * Turns captures made on a source's thread into frames and anchor changes told to a delegate on
 * the main thread. submit leaves a capture in pending_ under the mutex and queues deliverPending,
 * which takes it out and hands it to deliver. run, add and remove note anchor changes in added_
 * and removed_, and the next delivered capture reports them. deliver matches the source's planes
 * to known anchors, builds the frame, then calls the delegate.
 */
#include "Platform/ARSession/ARSession.h"

#include "Platform/Dispatch/MainQueue.h"

#include <algorithm>

namespace qz {

ARSession::ARSession() = default;

ARSession::~ARSession() = default;

void ARSession::run(const ARWorldTrackingConfiguration &configuration, ARSessionRunOptions options) {
    if (running_) {
        stopCapture();
    }
    if (options & ARSessionRunOptions::removeExistingAnchors) {
        for (auto &anchor : hostAnchors_) {
            removed_.push_back(std::move(anchor));
        }
        hostAnchors_.clear();
    }
    // Resetting tracking alone drops the detected planes but keeps the host's anchors.
    if ((options & ARSessionRunOptions::resetTracking) ||
        (options & ARSessionRunOptions::removeExistingAnchors)) {
        for (auto &[sourceIdentifier, plane] : planes_) {
            removed_.push_back(std::move(plane));
            // Suppressed so that a plane still present in the source's next captures is not added
            // straight back as a new anchor.
            suppressedPlanes_.push_back(sourceIdentifier);
            planeRemoved(sourceIdentifier);
        }
        planes_.clear();
    }
    detectsPlanes_ = configuration.planeDetection == ARWorldTrackingConfiguration::PlaneDetection::horizontal;
    running_ = true;
    startCapture(configuration);
}

void ARSession::pause() {
    if (!running_) {
        return;
    }
    running_ = false;
    stopCapture();
    // Cleared after stopCapture, so a capture submitted while the source was stopping goes too; a
    // deliverPending already queued then finds nothing.
    std::scoped_lock lock(pendingMutex_);
    pending_.reset();
}

void ARSession::add(std::shared_ptr<const ARAnchor> anchor) {
    if (!anchor) {
        return;
    }
    hostAnchors_.push_back(anchor);
    added_.push_back(std::move(anchor));
}

void ARSession::remove(const ARAnchor &anchor) {
    const auto host = std::find_if(hostAnchors_.begin(), hostAnchors_.end(),
                                   [&](const auto &a) { return a->identifier() == anchor.identifier(); });
    if (host != hostAnchors_.end()) {
        removed_.push_back(std::move(*host));
        hostAnchors_.erase(host);
        return;
    }
    // Matched by identifier, not address: deliver replaces a plane's anchor when the plane
    // changes, so the caller may hold an older object.
    const auto plane = std::find_if(planes_.begin(), planes_.end(), [&](const auto &entry) {
        return entry.second->identifier() == anchor.identifier();
    });
    if (plane != planes_.end()) {
        const int sourceIdentifier = plane->first;
        removed_.push_back(std::move(plane->second));
        planes_.erase(plane);
        suppressedPlanes_.push_back(sourceIdentifier);
        planeRemoved(sourceIdentifier);
    }
}

void ARSession::submit(ARCapture capture) {
    bool wasEmpty;
    {
        std::scoped_lock lock(pendingMutex_);
        // Only a capture put into an empty slot queues a task. Later ones replace it and are taken
        // by that same task, so deliveries do not pile up.
        wasEmpty = !pending_;
        pending_ = std::move(capture);
    }
    if (wasEmpty) {
        onMainQueue([this] { deliverPending(); });
    }
}

void ARSession::submitInterruption(bool began) {
    // Queued one by one, so unlike captures none replaces another. running_ is not looked at, so
    // the delegate can hear of these after pause too.
    onMainQueue([this, began] { notifyInterruption(began); });
}

void ARSession::notifyInterruption(bool began) {
    if (!delegate_) {
        return;
    }
    if (began) {
        delegate_->sessionWasInterrupted(*this);
    } else {
        delegate_->sessionInterruptionEnded(*this);
    }
}

void ARSession::submitFailure(ARSessionError error) {
    onMainQueue([this, error = std::move(error)] { notifyFailure(error); });
}

void ARSession::notifyFailure(const ARSessionError &error) {
    if (delegate_) {
        delegate_->sessionDidFailWithError(*this, error);
    }
}

void ARSession::onMainQueue(std::function<void()> work) {
    MainQueue::shared().async([alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
        // work holds a bare this, so it may run only while alive_ exists. The check holds during
        // work only if the session is destroyed on the main thread.
        if (alive.lock()) {
            work();
        }
    });
}

void ARSession::deliverPending() {
    std::optional<ARCapture> capture;
    {
        std::scoped_lock lock(pendingMutex_);
        capture.swap(pending_);
    }
    if (capture) {
        deliver(std::move(*capture));
    }
}

void ARSession::deliver(ARCapture capture) {
    // Returns before added_ and removed_ are taken, so changes made while paused wait for the
    // first frame after the next run.
    if (!running_) {
        return;
    }
    std::vector<std::shared_ptr<const ARAnchor>> added = std::move(added_);
    std::vector<std::shared_ptr<const ARAnchor>> updated;
    std::vector<std::shared_ptr<const ARAnchor>> removed = std::move(removed_);
    added_.clear();
    removed_.clear();

    // A suppressed plane is let go once a capture comes without it; the same identifier reported
    // later becomes a new anchor.
    std::erase_if(suppressedPlanes_, [&](int sourceIdentifier) {
        return std::none_of(capture.planes.begin(), capture.planes.end(), [&](const ARCapture::Plane &p) {
            return p.sourceIdentifier == sourceIdentifier;
        });
    });
    for (const ARCapture::Plane &plane : detectsPlanes_ ? capture.planes : std::vector<ARCapture::Plane>{}) {
        if (std::find(suppressedPlanes_.begin(), suppressedPlanes_.end(), plane.sourceIdentifier) !=
            suppressedPlanes_.end()) {
            continue;
        }
        // operator[] leaves a null pointer for an identifier not seen before, which marks the
        // plane as new. A known plane missing from a capture stays in planes_.
        auto &known = planes_[plane.sourceIdentifier];
        if (!known) {
            known = std::make_shared<const ARPlaneAnchor>(plane.transform, plane.center, plane.extent);
            added.push_back(known);
        } else if (known->transform() != plane.transform || known->center() != plane.center ||
                   known->extent() != plane.extent) {
            // Earlier frames share the old anchor, so a change makes a new object with the same
            // identifier instead of altering it.
            known = std::make_shared<const ARPlaneAnchor>(plane.transform, plane.center, plane.extent,
                                                          known->identifier());
            updated.push_back(known);
        }
    }

    ARFrame &frame = capture.frame;
    frame.anchors.clear();
    for (const auto &[sourceIdentifier, plane] : planes_) {
        frame.anchors.push_back(plane);
    }
    // The map has no fixed order; sorting keeps the planes in the same order from frame to frame.
    std::sort(frame.anchors.begin(), frame.anchors.end(),
              [](const auto &a, const auto &b) { return a->identifier() < b->identifier(); });
    frame.anchors.insert(frame.anchors.end(), hostAnchors_.begin(), hostAnchors_.end());
    currentFrame_ = std::make_shared<const ARFrame>(std::move(frame));

    // A delegate may drop the session from any of these calls.
    const std::weak_ptr<int> alive = alive_;
    const std::shared_ptr<const ARFrame> current = currentFrame_;
    const std::pair trackingState{current->camera.trackingState, current->camera.trackingStateReason};
    // Empty before the first delivery, so the first frame's state is told as a change.
    if (lastTrackingState_ != trackingState) {
        lastTrackingState_ = trackingState;
        if (delegate_) {
            delegate_->sessionCameraDidChangeTrackingState(*this, current->camera);
        }
    }
    // alive is tested before delegate_, which is a member and may not be read once the session is
    // gone.
    if (!removed.empty() && !alive.expired() && delegate_) {
        delegate_->sessionDidRemove(*this, removed);
    }
    if (!added.empty() && !alive.expired() && delegate_) {
        delegate_->sessionDidAdd(*this, added);
    }
    if (!updated.empty() && !alive.expired() && delegate_) {
        delegate_->sessionDidUpdate(*this, updated);
    }
    if (!alive.expired() && delegate_) {
        delegate_->sessionDidUpdate(*this, current);
    }
}

} // namespace qz
