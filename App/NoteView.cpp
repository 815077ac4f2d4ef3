/*
 * Places a label over a screen, keeps it at the bottom centre when the screen is resized, and
 * deletes it after a time or on a click. The note is a direct child of the screen, and shown()
 * finds it by that, so no pointer to it is stored.
 */
#include "NoteView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

namespace quorza {

NoteView::NoteView(QWidget &screen) : QLabel(&screen) {
    setObjectName(QStringLiteral("noteView"));
    setTextFormat(Qt::RichText);
    setOpenExternalLinks(true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(
        QStringLiteral("QLabel { color: white; background: rgba(22, 21, 21, 230); border-radius: 10px; "
                       "padding: 10px 16px; font-size: 14px; }"
                       "a { color: rgb(176, 35, 236); }"));
    screen.installEventFilter(this);
    // An empty link arrives when the pointer leaves one, which clears hoveredLink_ again.
    connect(this, &QLabel::linkHovered, this, [this](const QString &link) { hoveredLink_ = link; });
}

NoteView *NoteView::shown(const QWidget &screen) {
    return screen.findChild<NoteView *>(QString(), Qt::FindDirectChildrenOnly);
}

NoteView *NoteView::show(QWidget &screen, const QString &richText, int shownMs) {
    // Deleting the old note also cancels its timer, which is tied to it. Without an old note this
    // deletes null, which does nothing.
    delete shown(screen);
    auto *note = new NoteView(screen);
    note->setText(richText);
    note->place();
    // Named in full because the static show() hides the inherited one.
    note->QLabel::show();
    note->raise();
    QTimer::singleShot(shownMs, note, &QObject::deleteLater);
    return note;
}

void NoteView::place() {
    const QWidget *screen = parentWidget();
    adjustSize();
    // On a screen of 800 by 600 a note of 300 by 40 lands at (250, 536); its width may reach 752.
    const int width = std::min(this->width(), screen->width() - 2 * BOTTOM_MARGIN);
    setGeometry((screen->width() - width) / 2, screen->height() - height() - BOTTOM_MARGIN, width, height());
}

bool NoteView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void NoteView::mousePressEvent(QMouseEvent *event) {
    // A click on a link opens it; anywhere else it dismisses the note.
    if (hoveredLink_.isEmpty())
        deleteLater();
    else
        QLabel::mousePressEvent(event);
}

} // namespace quorza
