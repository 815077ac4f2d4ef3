/*
 * Draws the search icons as vector shapes and renders them by name. Each shape is a function that
 * paints with the brush it finds set; shapes() maps the names to these functions, and image()
 * passes that table to shapeImage() with the size and tint asked for.
 */
#include "Search View/SearchImages.h"

#include "ShapeImage.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

namespace quorza {

namespace {

void menu(QPainter &painter) {
    // The stroke takes its colour from the brush, so line shapes and filled shapes are coloured
    // the same way.
    painter.setPen(QPen(painter.brush(), 2.2, Qt::SolidLine, Qt::RoundCap));
    for (double y : {7.0, 12.0, 17.0})
        painter.drawLine(QPointF(4, y), QPointF(20, y));
}

void previousChevron(QPainter &painter) {
    painter.setPen(QPen(painter.brush(), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(7, 12), QPointF(15, 20)}));
}

// Seen from above, nose up.
void aircraft(QPainter &painter) {
    // One outline, clockwise from the nose. The left half mirrors the right about x = 12 (13.5 and
    // 10.5, 22 and 2), so points must be changed in pairs.
    QPainterPath path;
    path.moveTo(12, 2);
    path.cubicTo(13.2, 2, 13.5, 4, 13.5, 6);
    path.lineTo(13.5, 9.5);
    path.lineTo(22, 14.5);
    path.lineTo(22, 16.5);
    path.lineTo(13.5, 14);
    path.lineTo(13.3, 19);
    path.lineTo(16, 21);
    path.lineTo(16, 22.5);
    path.lineTo(12, 21.5);
    path.lineTo(8, 22.5);
    path.lineTo(8, 21);
    path.lineTo(10.7, 19);
    path.lineTo(10.5, 14);
    path.lineTo(2, 16.5);
    path.lineTo(2, 14.5);
    path.lineTo(10.5, 9.5);
    path.lineTo(10.5, 6);
    path.cubicTo(10.5, 4, 10.8, 2, 12, 2);
    painter.drawPath(path);
}

// A control tower: the cab on a shaft.
void airport(QPainter &painter) {
    QPainterPath path;
    path.moveTo(6, 5);
    path.lineTo(18, 5);
    path.lineTo(16.5, 10.5);
    path.lineTo(7.5, 10.5);
    path.closeSubpath();
    path.addRect(QRectF(10, 11.5, 4, 9.5));
    path.addRect(QRectF(7, 20, 10, 2));
    path.addRect(QRectF(11.2, 2, 1.6, 3));
    painter.drawPath(path);
}

// A map pin with a hole.
void location(QPainter &painter) {
    QPainterPath path;
    path.moveTo(12, 22.5);
    path.cubicTo(7, 16, 4.5, 12.5, 4.5, 9.5);
    // Runs clockwise over the top from (4.5, 9.5), where the curve before it ended, to (19.5,
    // 9.5).
    path.arcTo(QRectF(4.5, 2, 15, 15), 180, -180);
    path.cubicTo(19.5, 12.5, 17, 16, 12, 22.5);
    path.addEllipse(QPointF(12, 9.5), 3, 3);
    // The circle lies inside the outline, so the odd-even rule leaves it unfilled.
    path.setFillRule(Qt::OddEvenFill);
    painter.drawPath(path);
}

const std::map<QString, Shape> &shapes() {
    // Built once, on first use. The names are those that the search bar and the help view ask for,
    // so a change must be made on both sides.
    static const std::map<QString, Shape> shapes = {
        {QStringLiteral("menu"), menu},
        {QStringLiteral("prev-chevron"), previousChevron},
        {QStringLiteral("aircraft-result"), aircraft},
        {QStringLiteral("airport-result"), airport},
        {QStringLiteral("location-result"), location},
    };
    return shapes;
}

} // namespace

QPixmap SearchImages::image(const QString &name, QSize size, const QColor &tint, qreal devicePixelRatio) {
    return shapeImage(shapes(), name, size, tint, devicePixelRatio);
}

} // namespace quorza
