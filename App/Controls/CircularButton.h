#pragma once

#include <QColor>
#include <QString>
#include <QToolButton>
#include <optional>

namespace quorza {

// A round button over the map: a dark disc (a checked button may have a colour of its own) with a
// template image in its tint, or its text when it has no image. A disabled button fades out.
class CircularButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr QColor UNSELECTED_BACKGROUND_COLOR = QColor(22, 21, 21);

    explicit CircularButton(QWidget *parent = nullptr);

    const QColor &unselectedBackgroundColor() const { return unselectedBackgroundColor_; }
    void setUnselectedBackgroundColor(const QColor &color);
    // The disc's colour while checked; none keeps the unselected one.
    void setSelectedBackgroundColor(std::optional<QColor> color);
    // A resource image drawn as a template in `tint`, or in its own colours when `tint` is none.
    void setImage(const QString &name, std::optional<QColor> tint);
    const QString &imageName() const { return imageName_; }
    const std::optional<QColor> &imageTint() const { return imageTint_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The disc, under the image; a subclass may paint it differently.
    virtual void paintBackground(QPainter &painter, const QRectF &disc);
    // The image (or text) over the disc.
    virtual void paintContent(QPainter &painter, const QRectF &disc);
    QSize imageSize() const;

private:
    QColor unselectedBackgroundColor_ = UNSELECTED_BACKGROUND_COLOR;
    std::optional<QColor> selectedBackgroundColor_;
    QString imageName_;
    std::optional<QColor> imageTint_;
};

} // namespace quorza
