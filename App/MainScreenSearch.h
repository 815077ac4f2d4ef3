#pragma once

#include "PlaneManager.h"
#include "Search View/SearchBar.h"
#include "Search View/SearchViewController.h"

#include <QObject>
#include <vector>

namespace quorza {

class MapWidget;

// The main screen's search: the bar in its slot at the top, the search screen laid over the map
// while the bar is edited (the map takes no input meanwhile), the live aircraft handed to it when
// it searches, and the map sent to the chosen result.
class MainScreenSearch : public QObject, public SearchBarDelegate, public SearchViewDelegate {
    Q_OBJECT
public:
    // The bar fills `searchBarArea`; the search screen is laid over `screen`. Both and `mapWidget`
    // must outlive this.
    MainScreenSearch(QWidget &screen, QWidget &searchBarArea, MapWidget &mapWidget);
    ~MainScreenSearch() override;

    SearchBar &searchBar() const { return *searchBar_; }
    SearchViewController &searchViewController() const { return *searchViewController_; }
    bool isShowingSearch() const { return searchViewController_->parentWidget() != nullptr; }

    // Puts the keyboard in the search field, which opens the search screen.
    void focusSearch();

    // What search knows of the plane manager's aircraft.
    static std::vector<SearchableFlight> searchableFlights(const PlaneManager::Markers &markers);

    void showMenu(QWidget *sender) override;
    void searchBarDidBeginEditing(SearchBar *searchBar) override;
    void searchBarDidEndEditing(SearchBar *searchBar) override;
    void searchBarTextDidChange(SearchBar *searchBar, const QString &text) override;
    void searchViewDidSelect(SearchViewController *searchView, const SearchResult &result) override;

signals:
    void menuRequested(QWidget *sender);
    // Before the camera goes to a chosen result: following an aircraft must end first.
    void resultWillBeChosen();

private:
    QWidget &screen_;
    MapWidget &mapWidget_;
    SearchBar *searchBar_;
    // Lives with this, attached to the screen only while searching.
    std::unique_ptr<SearchViewController> searchViewController_;
};

} // namespace quorza
