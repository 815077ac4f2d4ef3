#pragma once

#include <QWidget>

namespace quorza {

// What the detail panel shows: one content at a time, for the selected object.
class DetailViewController : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace quorza
