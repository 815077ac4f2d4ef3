/*
 * Draws the menu's icons with QPainter from shapes kept in code. Each drawing function fills or
 * strokes one icon around the point (12, 12), and a table from name to function goes to
 * shapeImage() together with the size, tint and pixel ratio. The functions choose no colour of
 * their own: they use the brush the painter arrives with.
 */
#include "Menu View/MenuImages.h"

#include "ShapeImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <map>

namespace quorza {

namespace {

// Turns the painter's fill into an outline of the same colour. The pen copies the current brush,
// so it has to be made before the brush is cleared.
void strokeWith(QPainter &painter, double width) {
    painter.setPen(QPen(painter.brush(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

void close(QPainter &painter) {
    strokeWith(painter, 2.4);
    painter.drawLine(QPointF(6, 6), QPointF(18, 18));
    painter.drawLine(QPointF(18, 6), QPointF(6, 18));
}

// A cog: eight teeth round a ring.
void settings(QPainter &painter) {
    QPainterPath path;
    constexpr int TEETH = 8;
    for (int i = 0; i < TEETH * 2; ++i) {
        const double angle = i * M_PI / TEETH;
        // Corners alternate between the two radii, 22.5 degrees apart: i = 0 is a tip at (22.5,
        // 12), i = 8 the opposite tip at (1.5, 12).
        const double radius = i % 2 == 0 ? 10.5 : 8;
        const QPointF point(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        i == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    path.closeSubpath();
    path.addEllipse(QPointF(12, 12), 3.5, 3.5);
    // The inner circle lies inside two outlines, so the odd-even rule leaves it empty: that is the
    // hole.
    path.setFillRule(Qt::OddEvenFill);
    painter.drawPath(path);
}

// A play sign in a circle.
void tutorial(QPainter &painter) {
    QPainterPath path;
    path.addEllipse(QPointF(12, 12), 10, 10);
    path.moveTo(9.5, 7);
    path.lineTo(17, 12);
    path.lineTo(9.5, 17);
    path.closeSubpath();
    path.setFillRule(Qt::OddEvenFill);
    painter.drawPath(path);
}

// Four rounded tiles.
void otherApps(QPainter &painter) {
    for (double x : {3.0, 13.0})
        for (double y : {3.0, 13.0})
            painter.drawRoundedRect(QRectF(x, y, 8, 8), 2, 2);
}

// A five-pointed star.
void review(QPainter &painter) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 == 0 ? 10.5 : 4.5;
        // The centre sits at 12.8 because the points reach further up than down: the top tip is at
        // 2.3, the two lowest at about 21.3.
        star << QPointF(12 + radius * std::cos(angle), 12.8 + radius * std::sin(angle));
    }
    painter.drawPolygon(star);
}

const std::map<QString, Shape> &shapes() {
    static const std::map<QString, Shape> shapes = {
        {QStringLiteral("close"), close},
        {QStringLiteral("menu-settings"), settings},
        {QStringLiteral("menu-tutorial"), tutorial},
        {QStringLiteral("menu-other-apps"), otherApps},
        {QStringLiteral("menu-review"), review},
    };
    return shapes;
}

} // namespace

QPixmap MenuImages::image(const QString &name, QSize size, const QColor &tint, qreal devicePixelRatio) {
    return shapeImage(shapes(), name, size, tint, devicePixelRatio);
}

} // namespace quorza
