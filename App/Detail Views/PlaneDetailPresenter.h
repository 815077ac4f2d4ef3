#pragma once

#include "Detail Views/PlaneDetailViewController.h"
#include "Detail Views/PlaneDetails.h"

#include <memory>
#include <string>

namespace qz {
class Marker;
}

namespace quorza {

class DetailContainerView;
class PlaneMarker;

// Keeps the detail panel in step with the map's selection: a selected aircraft gets a new panel
// in the container (Santa's sleigh its own), refreshed whenever its marker has news; no selection (or one
// that is no aircraft, or an aircraft that left the feed and so was deselected) closes it. Holds the marker
// only weakly. Main thread.
class PlaneDetailPresenter {
public:
    // `container` must outlive the presenter.
    PlaneDetailPresenter(DetailContainerView &container, PlaneDetailViewController::Environment environment);

    // On every selection change and once per frame, with the map's selected marker.
    void update(const std::shared_ptr<qz::Marker> &selected);

    // Writes the shown panel's texts again now, e.g. in the user's new units.
    void refresh();

    // The panel of the shown aircraft; none while closed.
    PlaneDetailViewController *panel() const;
    std::shared_ptr<PlaneMarker> shownMarker() const { return shownMarker_.lock(); }

    // What the panel shows of an aircraft now.
    static PlaneDetails detailsOf(const PlaneMarker &marker);
    // How the window names the shown aircraft: its flight number, else callsign, else registration;
    // empty while closed or when it has none of them.
    std::string shownFlightName() const;

private:
    // The sleigh's panel for Santa, the aircraft panel for every other aircraft.
    DetailViewController *makePanel(const PlaneMarker &marker) const;

    DetailContainerView &container_;
    PlaneDetailViewController::Environment environment_;
    std::weak_ptr<PlaneMarker> shownMarker_;
};

} // namespace quorza
