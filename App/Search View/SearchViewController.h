#pragma once

#include "Platform/Dispatch/OperationQueue.h"
#include "Search View/SearchResultSet.h"
#include "Search View/SearchableFlight.h"

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class SearchView;
}

namespace qz {
class Geocoder;
}

namespace quorza {

class AirportManager;
class SearchResultCell;
class SearchViewController;

// The main screen's side of the search screen.
class SearchViewDelegate {
public:
    virtual ~SearchViewDelegate() = default;
    virtual void searchViewDidSelect(SearchViewController *searchView, const SearchResult &result) = 0;
};

// The card laid over the map while the search bar is being edited: a title line with the number of
// results, an activity indicator, the help view for short terms, and the table of results. It
// searches the live aircraft, the airports and the offline geocoder's places for the bar's text; the
// on-device part and the geocoder's work run through its operation queue, and every answer is
// applied on the main queue unless a newer term has replaced its own. Up and Down in the text field
// move through the results and Enter chooses one.
class SearchViewController : public QWidget {
    Q_OBJECT

public:
    // The live aircraft to search, read on the main thread when a search starts.
    using FlightSource = std::function<std::vector<SearchableFlight>()>;

    static constexpr const char *QUEUE_NAME = "net.fenwyck.search.queue";
    static constexpr int MAX_CONCURRENT_OPERATIONS = 6;
    // Shorter terms are not searched.
    static constexpr int MINIMUM_SEARCH_LENGTH = 3;
    // The pause in typing after which the text is searched.
    static constexpr int SEARCH_DELAY_MS = 350;
    static constexpr int CORNER_RADIUS = 10;
    // A parent at least this wide is laid out as a tablet's regular width.
    static constexpr int REGULAR_WIDTH = 600;
    static constexpr int REGULAR_CARD_WIDTH = 400;

    // The catalogue and the places file of the program's resources.
    explicit SearchViewController(QLineEdit *textField, QWidget *parent = nullptr);
    SearchViewController(QLineEdit *textField, const AirportManager &airports,
                         std::filesystem::path placesFile, QWidget *parent = nullptr);
    ~SearchViewController() override;

    // Not owned; must outlive the screen or be cleared.
    void setDelegate(SearchViewDelegate *delegate) { delegate_ = delegate; }
    // Without one there is no search: the main screen has no aircraft yet.
    void setFlightSource(FlightSource source) { flightSource_ = std::move(source); }

    // Searches the text field's text now.
    void performSearch();
    // Searches once typing has paused for SEARCH_DELAY_MS; each call starts the pause again.
    void scheduleSearch();
    // A fresh result set for the term; anything still running for the old one is cancelled.
    void reset(const QString &term);
    void refresh(bool reloadTable);

    // Shows the card over `parent` (placed as on a tablet or a phone by its width) and resets it
    // to the empty term; none takes it away.
    void moveToParent(QWidget *parent);

    const SearchResultSet &results() const { return results_; }
    // The keyboard's row; -1 when none.
    int currentRow() const;
    // Hands the result of the row to the delegate.
    void selectRow(int row);

    const Ui::SearchView &ui() const { return *ui_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void searchOnDevice(const QString &term);
    void layoutInParent();
    qz::Geocoder &geocoder();

    std::unique_ptr<Ui::SearchView> ui_;
    QLineEdit *textField_;
    const AirportManager &airports_;
    std::filesystem::path placesFile_;
    SearchViewDelegate *delegate_ = nullptr;
    FlightSource flightSource_;
    SearchResultSet results_;
    QTimer searchTimer_;
    int bottomConstraintConstant_ = 10;
    std::unique_ptr<SearchResultCell> cell_;
    // Work on the queue reaches this screen only through the token, which dies with it.
    std::shared_ptr<SearchViewController *> token_;
    // Declared before the geocoder, which queues its work here.
    qz::OperationQueue queue_;
    std::unique_ptr<qz::Geocoder> geocoder_;
};

} // namespace quorza
