#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QParallelAnimationGroup;

namespace quorza {

class SearchBar;

// The main screen's side of the search bar.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void showMenu(QWidget *sender) = 0;
    // The main screen shows the search screen and turns the map's input off while editing.
    virtual void searchBarDidBeginEditing(SearchBar *searchBar) = 0;
    virtual void searchBarDidEndEditing(SearchBar *searchBar) = 0;
    virtual void searchBarTextDidChange(SearchBar *searchBar, const QString &text) = 0;
};

enum class SearchBarButtonMode { menu, back };

// The rounded bar at the top of the map: a menu button that turns into a back button while the
// text field is being edited, a thin separator and the field. Escape ends editing as the back
// button does.
class SearchBar : public QWidget {
    Q_OBJECT

public:
    static const QColor BACKGROUND_COLOR;
    static constexpr int ANIMATION_DURATION_MS = 250;
    // The back button slides in from this far right of the menu button.
    static constexpr int BUTTON_SLIDE = 30;

    explicit SearchBar(QWidget *parent = nullptr);

    QLineEdit *textField() const { return textField_; }
    QPushButton *menuButton() const { return menuButton_; }
    QPushButton *backButton() const { return backButton_; }
    QWidget *separatorView() const { return separatorView_; }
    SearchBarButtonMode buttonMode() const { return buttonMode_; }
    bool isEditing() const { return editing_; }

    // Not owned; must outlive the bar or be cleared.
    void setDelegate(SearchBarDelegate *delegate) { delegate_ = delegate; }

    // Animated switch between the two buttons.
    void setButtonMode(bool menu);
    // Leaves the text field and clears it.
    void endEditing();

    QSize sizeHint() const override { return {400, 50}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void handleActionButton();
    void didBeginEditing();
    void didEndEditing();

    QLineEdit *textField_;
    QPushButton *menuButton_;
    QPushButton *backButton_;
    QWidget *separatorView_;
    SearchBarButtonMode buttonMode_ = SearchBarButtonMode::menu;
    SearchBarDelegate *delegate_ = nullptr;
    bool editing_ = false;
    QPointer<QParallelAnimationGroup> animation_;
};

} // namespace quorza
