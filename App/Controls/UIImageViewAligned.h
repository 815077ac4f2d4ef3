#pragma once

#include <QImage>
#include <QWidget>

namespace quorza {

// Shows an image scaled to fit its bounds without distortion, placed by an alignment (centred on
// an axis the alignment does not name). Drawn from the full-resolution image, so it stays sharp
// on high-density screens.
class UIImageViewAligned : public QWidget {
    Q_OBJECT
public:
    explicit UIImageViewAligned(QWidget *parent = nullptr);

    const QImage &image() const { return image_; }
    void setImage(const QImage &image);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

    // Where the image is drawn inside the bounds.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
};

} // namespace quorza
