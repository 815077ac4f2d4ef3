/*
 * Runs the search screen for a text field handed to it. performSearch clears the old results
 * through reset and starts two searches, on the device and in the geocoder, whose answers arrive
 * separately. An answer enters results_ only while its term is still the current one, and refresh
 * then brings the labels and table up to date. The table's items are blank placeholders: the
 * delegate looks up each row in results_ by its number and draws it with one shared cell. The
 * event filter lets the arrow and return keys work on the table while the text field has the
 * focus.
 */
#include "Search View/SearchViewController.h"

#include "Airports/AirportManager.h"
#include "Controls/ScreenColors.h"
#include "Platform/Bundle.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Location/Geocoder.h"
#include "Search View/SearchBar.h"
#include "Search View/SearchMatcher.h"
#include "Search View/SearchResultCell.h"
#include "ui_SearchView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace quorza {

namespace {

const QColor SEPARATOR_COLOR(41, 40, 40);
// The separators start under the text, past the icon.
constexpr int SEPARATOR_INSET = 64;

// Draws every row with the one cell, as a table reuses its cells.
class SearchResultDelegate : public QStyledItemDelegate {
public:
    // Both references are to members of the controller. A new search assigns over results_ in
    // place, so the reference stays good.
    SearchResultDelegate(SearchResultCell &cell, const SearchResultSet &results, QObject *parent)
        : QStyledItemDelegate(parent), cell_(cell), results_(results) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const auto &items = results_.items();
        // A row with no result behind it paints nothing.
        if (index.row() < 0 || std::size_t(index.row()) >= items.size())
            return;
        // Sized first: the texts are cut to the row's width.
        cell_.resize(option.rect.size());
        cell_.setResult(items[std::size_t(index.row())]);
        // The row under the mouse looks like the selected one. The shared cell still has the state
        // of the row drawn before, so this is set for every row.
        cell_.setSelected(option.state & (QStyle::State_Selected | QStyle::State_MouseOver));
        const qreal ratio = painter->device()->devicePixelRatioF();
        // Sized in device pixels: a row of 300 by 60 at a ratio of 2 needs 600 by 120. Setting the
        // ratio on the pixmap lets the cell go on drawing in logical units.
        QPixmap pixmap(option.rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        cell_.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
        painter->drawPixmap(option.rect.topLeft(), pixmap);
        painter->fillRect(QRect(option.rect.left() + SEPARATOR_INSET, option.rect.bottom(),
                                option.rect.width() - SEPARATOR_INSET, 1),
                          SEPARATOR_COLOR);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return QSize(option.rect.width(), SearchResultCell::ROW_HEIGHT);
    }

private:
    SearchResultCell &cell_;
    const SearchResultSet &results_;
};

// If the bundle has no such file, a path relative to the working directory is used.
std::filesystem::path programPlacesFile() {
    return qz::Bundle::main().url("places", "bin").value_or("places.bin");
}

} // namespace

SearchViewController::SearchViewController(QLineEdit *textField, QWidget *parent)
    : SearchViewController(textField, AirportManager::shared(), programPlacesFile(), parent) {}

// token_ holds a pointer to this screen. Queued work keeps only a weak reference to the token and
// can so tell whether the screen still exists.
SearchViewController::SearchViewController(QLineEdit *textField, const AirportManager &airports,
                                           std::filesystem::path placesFile, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SearchView>()), textField_(textField), airports_(airports),
      placesFile_(std::move(placesFile)), cell_(std::make_unique<SearchResultCell>()),
      token_(std::make_shared<SearchViewController *>(this)), queue_(QUEUE_NAME) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    queue_.setMaxConcurrentOperationCount(MAX_CONCURRENT_OPERATIONS);

    auto *table = ui_->tableView;
    table->setObjectName(QString::fromLatin1(SearchResultCell::REUSE_IDENTIFIER) + QStringLiteral("Table"));
    table->setItemDelegate(new SearchResultDelegate(*cell_, results_, table));
    table->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }") +
                         QString::fromLatin1(DARK_SCROLL_BAR_STYLE));
    // Lets the table follow the mouse with no button pressed, for the delegate's hover state.
    table->setMouseTracking(true);
    connect(table, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { selectRow(ui_->tableView->row(item)); });

    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(SEARCH_DELAY_MS);
    connect(&searchTimer_, &QTimer::timeout, this, &SearchViewController::performSearch);
    textField_->installEventFilter(this);
    // With no term yet, this shows the help view in place of the results.
    refresh(true);
    // The places are read and indexed now rather than at the first search.
    queue_.addOperation([placesFile = placesFile_] { qz::Geocoder::database(placesFile); });
}

SearchViewController::~SearchViewController() {
    // Work still queued finds the token gone; the queue's own destructor waits for what is running.
    token_.reset();
    // The geocoder was given queue_, so it goes while the queue still exists.
    geocoder_.reset();
    queue_.cancelAllOperations();
}

// Made on first use; reset tests geocoder_ itself so as not to create one just to cancel it.
qz::Geocoder &SearchViewController::geocoder() {
    if (!geocoder_)
        geocoder_ = std::make_unique<qz::Geocoder>(placesFile_, queue_);
    return *geocoder_;
}

void SearchViewController::scheduleSearch() {
    // Starting a running timer begins its delay again, so calls in quick succession lead to one
    // search after the last of them.
    searchTimer_.start();
}

void SearchViewController::performSearch() {
    // When called directly, this drops a pending timeout that would repeat the search.
    searchTimer_.stop();
    const QString term = textField_->text();
    // Returning before reset leaves the results on show as they are.
    if (!flightSource_ || term.size() < MINIMUM_SEARCH_LENGTH)
        return;
    // Must come before the new work is queued, because it cancels everything in the queue. It also
    // sets the term the answers are checked against.
    reset(term);

    std::weak_ptr<SearchViewController *> token = token_;
    // The operation only passes the work on to the main queue, where the matching itself runs. The
    // token is locked there, right before the call.
    queue_.addOperation([token, term] {
        qz::MainQueue::shared().async([token, term] {
            if (const auto self = token.lock())
                (*self)->searchOnDevice(term);
        });
    });
    // The geocoder lives and dies with this screen and drops answers for a replaced request.
    geocoder().geocodeAddressString(
        term.toStdString(), [this, term](const std::vector<qz::Placemark> &placemarks, bool) {
            if (results_.searchTerm() != term)
                return;
            results_.setGeocodeResults(SearchMatcher::placeResults(term, placemarks));
            refresh(false);
        });
}

void SearchViewController::searchOnDevice(const QString &term) {
    // A newer search or a cleared screen has replaced the term since this was queued.
    if (results_.searchTerm() != term)
        return;
    // The flights are fetched now, not when the search was asked for.
    results_.setLiveResults(SearchMatcher::liveResults(term, flightSource_(), airports_));
    refresh(false);
}

void SearchViewController::reset(const QString &term) {
    // Replacing the set first makes any late answer fail its term check. An empty term brings the
    // help view back.
    results_ = SearchResultSet(term);
    queue_.cancelAllOperations();
    if (geocoder_)
        geocoder_->cancelGeocode();
    refresh(true);
}

void SearchViewController::refresh(bool reloadTable) {
    const bool showsResults = results_.searchTerm().size() > 1;
    // The spinner runs until both answers are in, even when one of them already fills the table.
    if (showsResults && !results_.isComplete())
        ui_->activityIndicator->startAnimating();
    else
        ui_->activityIndicator->stopAnimating();
    ui_->titleLabel->setText(results_.title());
    ui_->titleLabel->setVisible(showsResults);
    ui_->tableView->setVisible(showsResults);
    ui_->searchHelpView->setVisible(!showsResults);

    // Places that arrive before the on-device results do not fill the table yet; they appear
    // together with those. reset passes true so that the old rows go at once.
    if (reloadTable || results_.liveResults()) {
        auto *table = ui_->tableView;
        // Clearing also loses the current row, so the arrow keys start again from the top.
        table->clear();
        const auto count = results_.items().size();
        for (std::size_t i = 0; i < count; ++i) {
            auto *item = new QListWidgetItem(table);
            item->setSizeHint(QSize(0, SearchResultCell::ROW_HEIGHT));
        }
    }
}

int SearchViewController::currentRow() const {
    return ui_->tableView->currentRow();
}

void SearchViewController::selectRow(int row) {
    const auto &items = results_.items();
    // The row may be -1 when nothing is selected.
    if (row < 0 || std::size_t(row) >= items.size() || !delegate_)
        return;
    // A copy: the delegate may end editing, which resets the results.
    const SearchResult result = items[std::size_t(row)];
    delegate_->searchViewDidSelect(this, result);
}

void SearchViewController::moveToParent(QWidget *parent) {
    // The filter has to come off the old parent before setParent changes what parentWidget()
    // returns.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(parent);
    // A null parent takes the screen off its window and hides it, but does not delete it.
    if (!parent) {
        hide();
        return;
    }
    parent->installEventFilter(this);
    layoutInParent();
    reset(QString());
    // Needed because setParent leaves a widget hidden; raise then puts it above its siblings.
    show();
    raise();
}

void SearchViewController::layoutInParent() {
    const QWidget *parent = parentWidget();
    const bool regular = parent->width() >= REGULAR_WIDTH;
    const int top = regular ? 75 : 65, left = regular ? 20 : 10;
    // The narrow card fills its parent but for 10 on each side: a parent 400 wide gives 400 - 10 -
    // 10 = 380.
    const int width = regular ? REGULAR_CARD_WIDTH : parent->width() - left - 10;
    // Held at zero, since a small parent or a large bottom distance would make the size negative.
    setGeometry(left, top, std::max(width, 0),
                std::max(parent->height() - bottomConstraintConstant_ - top, 0));
}

bool SearchViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The event is not consumed; it goes on to the base class below.
        layoutInParent();
    } else if (watched == textField_ && event->type() == QEvent::ShortcutOverride) {
        // The keys that move through the results are no shortcuts of the window while searching.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which the
            // next branch handles.
            event->accept();
            return true;
        }
    } else if (watched == textField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int count = ui_->tableView->count();
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && count > 0) {
            // With no current row, -1, Down gives 0 and Up gives -2, held to 0. On the last of 5
            // rows Down stays at 4. The clamp needs a count above zero, hence the test before it.
            const int row = std::clamp(currentRow() + (key == Qt::Key_Down ? 1 : -1), 0, count - 1);
            ui_->tableView->setCurrentRow(row);
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && count > 0) {
            // Return without a selection takes the first row, the best match. With an empty table
            // the key goes on to the text field.
            selectRow(std::max(currentRow(), 0));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchViewController::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The corners outside the path stay see-through because the widget has a translucent
    // background.
    path.addRoundedRect(rect(), CORNER_RADIUS, CORNER_RADIUS);
    painter.fillPath(path, SearchBar::BACKGROUND_COLOR);
}

} // namespace quorza
