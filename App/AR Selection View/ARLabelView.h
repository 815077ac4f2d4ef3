#pragma once

#include <QFrame>

namespace quorza {

// The rounded dark panel the AR selection screen shows its prompts in. Clicks go through it.
class ARLabelView : public QFrame {
    Q_OBJECT
public:
    static constexpr int CORNER_RADIUS = 10;

    explicit ARLabelView(QWidget *parent = nullptr);
};

} // namespace quorza
