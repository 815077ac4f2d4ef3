/*
 * Builds the form and gives it its icons and translated texts once, at construction.
 */
#include "Search View/SearchHelpView.h"

#include "ui_SearchHelpView.h"

namespace quorza {

SearchHelpView::SearchHelpView(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SearchHelpView>()) {
    // Creates the icons and labels, so it must come before they are used.
    ui_->setupUi(this);
    ui_->flightsIcon->setImageName(QStringLiteral("aircraft-result"));
    ui_->airportsIcon->setImageName(QStringLiteral("airport-result"));
    ui_->locationsIcon->setImageName(QStringLiteral("location-result"));
    //: Search title
    ui_->titleLabel->setText(tr("Search Quorza 3D for..."));
    ui_->flightsLabel->setText(tr("Flights"));
    ui_->airportsLabel->setText(tr("Airports"));
    ui_->locationsLabel->setText(tr("Locations"));
}

// Defined here because the form's class is complete only in this file, and unique_ptr needs that
// to delete it.
SearchHelpView::~SearchHelpView() = default;

} // namespace quorza
