#include "Search View/SearchResultCell.h"

#include "Search View/SearchResult.h"
#include "ui_SearchResultCell.h"

namespace quorza {

namespace {

QString imageName(SearchResult::Kind kind) {
    switch (kind) {
    case SearchResult::Kind::aircraft:
        return QStringLiteral("aircraft-result");
    case SearchResult::Kind::airport:
        return QStringLiteral("airport-result");
    case SearchResult::Kind::place:
        break;
    }
    return QStringLiteral("location-result");
}

} // namespace

SearchResultCell::SearchResultCell(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SearchResultCell>()) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    setSelected(false);
}

SearchResultCell::~SearchResultCell() = default;

void SearchResultCell::setResult(const SearchResult &result) {
    ui_->titleLabel->setText(result.titleAttributedString());
    ui_->subtitleLabel->setText(result.descriptionAttributedString());
    ui_->leftCircularView->setImageName(imageName(result.kind()));
}

void SearchResultCell::setSelected(bool selected) {
    setStyleSheet(selected ? QStringLiteral("#SearchResultCell { background: black; }")
                           : QStringLiteral("#SearchResultCell { background: transparent; }"));
}

} // namespace quorza
