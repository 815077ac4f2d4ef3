/*
 * Builds a row of joined push buttons whose ids in the button group are their positions, so a
 * button id, a segment index and the value sent to listeners are the same number. Selections and
 * title lookups find nothing until setSegments() has filled the group. A click travels from the
 * group to valueChanged, while a selection made from code changes only the buttons.
 */
#include "Settings View/SegmentedControl.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>

namespace quorza {

SegmentedControl::SegmentedControl(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // As wide as its segments: the row's title takes the rest.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    group_.setExclusive(true);
    // idClicked follows clicks and not setChecked(), which is what keeps setSelectedSegmentIndex()
    // silent. Clicking the segment that is already selected reports its index again.
    connect(&group_, &QButtonGroup::idClicked, this, &SegmentedControl::valueChanged);
    setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: 1px solid rgb(109, 109, 109); "
        "padding: 5px 12px; font-size: 13px; font-weight: 500; }"
        "QPushButton:checked { background: rgb(60, 60, 60); }"
        "QPushButton:hover { background: rgba(255, 255, 255, 20); }"
        "QPushButton#first { border-top-left-radius: 6px; border-bottom-left-radius: 6px; }"
        "QPushButton#last { border-top-right-radius: 6px; border-bottom-right-radius: 6px; }"));
}

void SegmentedControl::setSegments(const QStringList &titles) {
    // buttons() returns a copy of the list, so the loop can remove from the group as it goes.
    // Afterwards no segment is selected, whatever was selected before.
    for (QAbstractButton *button : group_.buttons()) {
        group_.removeButton(button);
        delete button;
    }
    for (int i = 0; i < titles.size(); ++i) {
        auto *button = new QPushButton(titles[i], this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // The names match the #first and #last selectors of the style sheet, which round the outer
        // corners of the row.
        button->setObjectName(i == 0                   ? QStringLiteral("first")
                              : i == titles.size() - 1 ? QStringLiteral("last")
                                                       : QString());
        group_.addButton(button, i);
        layout()->addWidget(button);
    }
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // An index without a button, such as -1, falls through to clearing the selection.
    if (QAbstractButton *button = group_.button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one checked; nothing selected needs it loosened for a moment.
    group_.setExclusive(false);
    for (QAbstractButton *button : group_.buttons())
        button->setChecked(false);
    group_.setExclusive(true);
}

QString SegmentedControl::titleForSegment(int index) const {
    const QAbstractButton *button = group_.button(index);
    return button ? button->text() : QString();
}

} // namespace quorza
