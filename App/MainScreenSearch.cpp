/*
 * Connects the search bar, the search screen and the map by acting as delegate of the first two.
 * Editing the bar attaches the search screen and disables the map, typing schedules a search, and
 * ending the edit reverses the first step. A chosen result closes the search before the map is
 * sent to it.
 */
#include "MainScreenSearch.h"

#include "PlaneMarker.h"
#include "Platform/MapWidget.h"
#include "Platform/QZMapView.h"
#include "Search View/SearchResultChooser.h"

#include <QVBoxLayout>

namespace quorza {

MainScreenSearch::MainScreenSearch(QWidget &screen, QWidget &searchBarArea, MapWidget &mapWidget)
    : screen_(screen), mapWidget_(mapWidget), searchBar_(new SearchBar(&searchBarArea)),
      searchViewController_(std::make_unique<SearchViewController>(searchBar_->textField())) {
    auto *layout = new QVBoxLayout(&searchBarArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(searchBar_);
    searchBar_->setDelegate(this);
    searchViewController_->setDelegate(this);
    searchViewController_->hide();
    // The source is a callback, so the aircraft are gathered when it is called and not at
    // construction. Without a plane manager it gives an empty list.
    searchViewController_->setFlightSource([this] {
        const PlaneManager *planes = mapWidget_.planeManager();
        return planes ? searchableFlights(planes->markers()) : std::vector<SearchableFlight>();
    });
}

// The bar belongs to its parent widget and can outlive this object, so it must not keep a pointer
// to it as delegate.
MainScreenSearch::~MainScreenSearch() {
    searchBar_->setDelegate(nullptr);
    searchViewController_->setDelegate(nullptr);
}

std::vector<SearchableFlight> MainScreenSearch::searchableFlights(const PlaneManager::Markers &markers) {
    std::vector<SearchableFlight> flights;
    flights.reserve(markers.size());
    for (const auto &[identifier, marker] : markers)
        flights.push_back(SearchableFlight{identifier, marker->flightNo, marker->callsign,
                                           marker->registration, marker->route, marker});
    return flights;
}

void MainScreenSearch::focusSearch() {
    searchBar_->textField()->setFocus(Qt::ShortcutFocusReason);
}

void MainScreenSearch::showMenu(QWidget *sender) {
    emit menuRequested(sender);
}

void MainScreenSearch::searchBarDidBeginEditing(SearchBar *) {
    mapWidget_.setEnabled(false);
    // Being attached to a parent is what counts as showing, so a repeated begin does not attach
    // the screen again.
    if (!isShowingSearch())
        searchViewController_->moveToParent(&screen_);
}

void MainScreenSearch::searchBarDidEndEditing(SearchBar *) {
    searchViewController_->moveToParent(nullptr);
    mapWidget_.setEnabled(true);
}

void MainScreenSearch::searchBarTextDidChange(SearchBar *, const QString &) {
    searchViewController_->scheduleSearch();
}

void MainScreenSearch::searchViewDidSelect(SearchViewController *, const SearchResult &result) {
    if (isShowingSearch())
        searchBar_->endEditing();
    // Without a map view the choice is dropped, though the search has already been closed.
    qz::QZMapView *view = mapWidget_.mapView();
    if (!view)
        return;
    // This must precede the choice, so that directly connected slots have finished before the
    // camera is given its new target.
    emit resultWillBeChosen();
    SearchResultChooser::choose(view->map(), result.object);
}

} // namespace quorza
