#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class SearchResultCell;
}

namespace quorza {

struct SearchResult;

// One row of the results: the kind's icon, the highlighted title and description, and a
// disclosure chevron. One cell draws every row of a table (see SearchResultDelegate).
class SearchResultCell : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *REUSE_IDENTIFIER = "SearchResultCell";
    static constexpr int ROW_HEIGHT = 60;

    explicit SearchResultCell(QWidget *parent = nullptr);
    ~SearchResultCell() override;

    void setResult(const SearchResult &result);
    // A selected cell stands on black.
    void setSelected(bool selected);

    const Ui::SearchResultCell &ui() const { return *ui_; }

private:
    std::unique_ptr<Ui::SearchResultCell> ui_;
};

} // namespace quorza
