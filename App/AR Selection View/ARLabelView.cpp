/*
 * Sets up a panel that lets the mouse through and paints its own rounded background.
 */
#include "AR Selection View/ARLabelView.h"

namespace quorza {

ARLabelView::ARLabelView(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ARLabelView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    // Qt style sheets write the namespace separator as two hyphens, so this selector matches the
    // class and leaves child widgets unstyled.
    setStyleSheet(
        QStringLiteral("quorza--ARLabelView { background-color: rgb(22, 21, 21); border-radius: %1px; }")
            .arg(CORNER_RADIUS));
}

} // namespace quorza
