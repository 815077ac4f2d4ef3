#pragma once

#include <QLabel>

namespace quorza {

// A one-line note at the bottom centre of a screen that goes away by itself after a few seconds
// or when clicked; it never takes the keyboard or blocks anything. Links in it open in the browser.
class NoteView : public QLabel {
    Q_OBJECT

public:
    static constexpr int SHOWN_MS = 8000;
    static constexpr int BOTTOM_MARGIN = 24;

    // Shows `richText` over `screen`, replacing a note already shown there.
    static NoteView *show(QWidget &screen, const QString &richText, int shownMs = SHOWN_MS);
    // The note shown over `screen`; none when none is.
    static NoteView *shown(const QWidget &screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    explicit NoteView(QWidget &screen);
    void place();

    QString hoveredLink_;
};

} // namespace quorza
