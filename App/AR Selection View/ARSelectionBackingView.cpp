/*
 * Builds a see-through widget whose mouse and wheel handlers do nothing but refuse their event, so
 * that Qt offers it to the parent widget instead of ending it here.
 */
#include "AR Selection View/ARSelectionBackingView.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace quorza {

ARSelectionBackingView::ARSelectionBackingView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Ignored events go on to the parent: the map.
void ARSelectionBackingView::mousePressEvent(QMouseEvent *event) {
    // Accepting the press would end its delivery at this widget.
    event->ignore();
}

void ARSelectionBackingView::mouseReleaseEvent(QMouseEvent *event) {
    event->ignore();
}

void ARSelectionBackingView::mouseMoveEvent(QMouseEvent *event) {
    event->ignore();
}

void ARSelectionBackingView::mouseDoubleClickEvent(QMouseEvent *event) {
    event->ignore();
}

void ARSelectionBackingView::wheelEvent(QWheelEvent *event) {
    event->ignore();
}

} // namespace quorza
