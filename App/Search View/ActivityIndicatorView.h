#pragma once

#include <QTimer>
#include <QWidget>

namespace quorza {

// A spinning wheel of spokes that says work is going on; hidden while stopped.
class ActivityIndicatorView : public QWidget {
    Q_OBJECT

public:
    explicit ActivityIndicatorView(QWidget *parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int SPOKES = 12;
    QTimer timer_;
    int step_ = 0;
};

} // namespace quorza
