/*
 * Follows the selected marker and drives the panel container. A newly selected aircraft gets fresh
 * content and a slide in, the same aircraft has its values rewritten when its marker flags news,
 * and any other selection starts a slide out. shownMarker_ decides between these cases. Closing
 * takes two steps: update() forgets the marker at once, and the shownChanged handler drops the
 * content when the slide ends.
 */
#include "Detail Views/PlaneDetailPresenter.h"

#include "Detail Views/DetailContainerView.h"
#include "Detail Views/SantaDetailViewController.h"
#include "PlaneMarker.h"
#include "Platform/Bundle.h"
#include "SantaMarker.h"

namespace quorza {

PlaneDetailPresenter::PlaneDetailPresenter(DetailContainerView &container,
                                           PlaneDetailViewController::Environment environment)
    : container_(container), environment_(std::move(environment)) {
    // The old content stays visible while the panel slides out.
    QObject::connect(&container_, &DetailContainerView::shownChanged, &container_, [this](bool shown) {
        if (!shown && !shownMarker_.lock())
            container_.setContent(nullptr);
    });
}

PlaneDetailViewController *PlaneDetailPresenter::panel() const {
    if (!shownMarker_.lock())
        return nullptr;
    // Null while other content is shown, which is why update() has a separate branch for the Santa
    // panel.
    return qobject_cast<PlaneDetailViewController *>(container_.containingVC());
}

DetailViewController *PlaneDetailPresenter::makePanel(const PlaneMarker &marker) const {
    // Either panel is created without a parent; the container adopts it in setContent() and later
    // deletes it.
    if (dynamic_cast<const SantaMarker *>(&marker))
        return new SantaDetailViewController(detailsOf(marker),
                                             {environment_.settings,
                                              qz::Bundle::main().url("places", "bin").value_or("places.bin"),
                                              SantaDetailViewController::musicFile(), environment_.opener});
    return new PlaneDetailViewController(detailsOf(marker), environment_);
}

PlaneDetails PlaneDetailPresenter::detailsOf(const PlaneMarker &marker) {
    PlaneDetails details;
    details.flightNo = marker.flightNo;
    details.registration = marker.registration;
    details.callsign = marker.callsign;
    details.airlineICAO = marker.airlineICAO;
    details.speed = marker.motion().speed;
    details.altitude = marker.motion().altitude;
    details.heading = marker.motion().heading;
    details.coordinate = marker.lastAccurateCoordinate();
    details.metadata = marker.metadata();
    details.hasHadInitialMetadataUpdate = marker.hasHadInitialMetadataUpdate();
    return details;
}

std::string PlaneDetailPresenter::shownFlightName() const {
    const auto marker = shownMarker_.lock();
    if (!marker)
        return {};
    // Pointers avoid copying the strings into the list. The order is the preference, and empty
    // names are skipped: with an empty flight number and callsign "ABC12", the result is "ABC12".
    for (const auto *name : {&marker->flightNo, &marker->callsign, &marker->registration})
        if (*name && !(*name)->empty())
            return **name;
    return {};
}

void PlaneDetailPresenter::refresh() {
    const auto marker = shownMarker_.lock();
    if (PlaneDetailViewController *shown = panel(); shown && marker)
        shown->updateStaticValues(detailsOf(*marker));
}

void PlaneDetailPresenter::update(const std::shared_ptr<qz::Marker> &selected) {
    // Gives null for no selection as well as for a marker that is no aircraft, so both close the
    // panel.
    auto marker = std::dynamic_pointer_cast<PlaneMarker>(selected);
    if (!marker) {
        shownMarker_.reset();
        // Repeating this every frame costs little, because setShown() returns at once when the
        // state is unchanged.
        container_.setShown(false);
        return;
    }
    if (marker != shownMarker_.lock()) {
        shownMarker_ = marker;
        // Content goes in before the slide starts, because the slide's end position depends on the
        // content's size hint. If the panel is already open, the content is swapped in place.
        container_.setContent(makePanel(*marker));
        container_.setShown(true);
        // The new panel was just built from current values, so a pending request would only repeat
        // that work on the next frame.
        marker->setNeedsStaticValueUpdate(false);
        return;
    }
    if (marker->needsStaticValueUpdate()) {
        if (PlaneDetailViewController *shown = panel())
            shown->updateStaticValues(detailsOf(*marker));
        else if (auto *santa = qobject_cast<SantaDetailViewController *>(container_.containingVC()))
            santa->updateStaticValues(detailsOf(*marker));
        // Without this reset the labels would be rewritten on every frame.
        marker->setNeedsStaticValueUpdate(false);
    }
}

} // namespace quorza
