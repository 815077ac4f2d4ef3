#pragma once

#include <QLabel>
#include <QWidget>

namespace quorza {

// A black circle with a template image in the middle: the kind of a search result.
class SearchResultCircularView : public QWidget {
    Q_OBJECT

public:
    static const QColor TINT;
    // The image keeps this far from the circle's edge.
    static constexpr int IMAGE_INSET = 8;

    explicit SearchResultCircularView(QWidget *parent = nullptr);

    QLabel *imageView() const { return imageView_; }
    // One of SearchImages' names, drawn in TINT.
    void setImageName(const QString &name);
    const QString &imageName() const { return imageName_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateImage();

    QLabel *imageView_;
    QString imageName_;
};

} // namespace quorza
