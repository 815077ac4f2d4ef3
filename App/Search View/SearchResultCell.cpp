/*
 * Fills the widgets of one result row, laid out by the generated form. setResult cuts both texts
 * to the labels' present widths, so the cell must have its final size before the call; a later
 * resize does not cut them again. setSelected only changes the background.
 */
#include "Search View/SearchResultCell.h"

#include "Search View/SearchResult.h"
#include "ui_SearchResultCell.h"

#include <QLayout>

namespace quorza {

namespace {

QString imageName(SearchResult::Kind kind) {
    switch (kind) {
    case SearchResult::Kind::aircraft:
        return QStringLiteral("aircraft-result");
    case SearchResult::Kind::airport:
        return QStringLiteral("airport-result");
    // A place shares the return after the switch, so every path gives a name.
    case SearchResult::Kind::place:
        break;
    }
    return QStringLiteral("location-result");
}

} // namespace

SearchResultCell::SearchResultCell(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SearchResultCell>()) {
    ui_->setupUi(this);
    // A QWidget subclass paints a style sheet background only with this attribute; setSelected
    // depends on it.
    setAttribute(Qt::WA_StyledBackground);
    setSelected(false);
}

SearchResultCell::~SearchResultCell() = default;

void SearchResultCell::setResult(const SearchResult &result) {
    // The labels' widths come from the layout at the cell's current size; their fonts from their
    // style sheets.
    layout()->setGeometry(rect());
    for (QLabel *label : {ui_->titleLabel, ui_->subtitleLabel})
        label->ensurePolished();
    ui_->titleLabel->setText(result.titleAttributedString(ui_->titleLabel->fontMetrics(),
                                                          ui_->titleLabel->contentsRect().width()));
    ui_->subtitleLabel->setText(result.descriptionAttributedString(
        ui_->subtitleLabel->fontMetrics(), ui_->subtitleLabel->contentsRect().width()));
    ui_->leftCircularView->setImageName(imageName(result.kind()));
}

void SearchResultCell::setSelected(bool selected) {
    // The selector goes by object name, so the background does not spread to the child widgets.
    setStyleSheet(selected ? QStringLiteral("#SearchResultCell { background: black; }")
                           : QStringLiteral("#SearchResultCell { background: transparent; }"));
}

} // namespace quorza
