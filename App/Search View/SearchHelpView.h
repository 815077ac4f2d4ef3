#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class SearchHelpView;
}

namespace quorza {

// What can be searched for: flights, airports and locations, each with its result icon.
class SearchHelpView : public QWidget {
    Q_OBJECT

public:
    explicit SearchHelpView(QWidget *parent = nullptr);
    ~SearchHelpView() override;

    const Ui::SearchHelpView &ui() const { return *ui_; }

private:
    std::unique_ptr<Ui::SearchHelpView> ui_;
};

} // namespace quorza
