/*
 * Composes a picture of the map in layers and hands it out through the clipboard and a file
 * dialog. share() takes the snapshot and the panel's image, compose() paints them with the logo
 * and adds the text, and the result is copied before the user is asked for a file. Drawing is done
 * in points, with the device pixel ratio of each image mapping them to pixels. A missing snapshot
 * ends the operation with a note, leaving the clipboard untouched.
 */
#include "SharingHelper.h"

#include "NoteView.h"
#include "PlaneMarker.h"
#include "Platform/MapWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace quorza {

namespace {
// Takes the first of flight number and callsign that is present and not empty, so an empty flight
// number still falls back to the callsign.
QString flightName(const PlaneMarker &marker) {
    for (const auto *name : {&marker.flightNo, &marker.callsign})
        if (*name && !(*name)->empty())
            return QString::fromStdString(**name);
    return {};
}
} // namespace

QString SharingHelper::shareText(const PlaneMarker *selected) {
    if (selected) {
        const QString name = flightName(*selected);
        const auto &altitude = selected->motion().altitude;
        // Both parts are needed for the aircraft's sentence; with either missing, the general line
        // is used. The cast below drops any fraction of the altitude.
        if (!name.isEmpty() && altitude)
            //: Share text
            return QApplication::translate("SharingHelper", "%1 spotted at %2ft in Quorza 3D! #QZ3D")
                .arg(name)
                .arg(static_cast<long long>(*altitude));
    }
    //: Share text
    return QApplication::translate("SharingHelper", "I'm using Quorza 3D to track aircraft #QZ3D");
}

QPixmap SharingHelper::shareLogo(qreal scale) {
    // The pixmap is sized in pixels and painted in points: a scale of 2 gives 310 × 66 pixels for
    // the same 155 × 33 drawing.
    QPixmap logo(QSizeF(LOGO_WIDTH * scale, LOGO_HEIGHT * scale).toSize());
    logo.setDevicePixelRatio(scale);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // A radius of half the height turns the short sides into half circles.
    plate.addRoundedRect(QRectF(0, 0, LOGO_WIDTH, LOGO_HEIGHT), LOGO_HEIGHT / 2, LOGO_HEIGHT / 2);
    painter.fillPath(plate, QColor(22, 21, 21, 220));
    QFont font = painter.font();
    font.setPixelSize(17);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, LOGO_WIDTH, LOGO_HEIGHT), Qt::AlignCenter, QStringLiteral("Quorza 3D"));
    return logo;
}

std::optional<SharingHelper::Share> SharingHelper::compose(const QImage &snapshot, qreal scale,
                                                           const QPixmap &panel, QPoint panelPosition,
                                                           const PlaneMarker *selected) {
    // The scale is a divisor below, so zero or less is refused along with an empty snapshot.
    if (snapshot.isNull() || scale <= 0)
        return std::nullopt;
    // A snapshot of 2400 × 1600 pixels at scale 2 covers 1200 × 800 points, which puts the logo's
    // left edge at 600 - 77.5 = 522.5.
    const QSizeF points = QSizeF(snapshot.size()) / scale;
    QImage image(snapshot.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn into the full rectangle in points, the snapshot covers every pixel of the new image,
    // whose memory starts uninitialised.
    painter.drawImage(QRectF(QPointF(), points), snapshot);
    // A panel image is left out when no aircraft is selected.
    if (selected && !panel.isNull())
        painter.drawPixmap(panelPosition, panel);
    painter.drawPixmap(QPointF(points.width() / 2 - LOGO_WIDTH / 2, LOGO_TOP), shareLogo(scale));
    painter.end();
    return Share{image, shareText(selected)};
}

QString SharingHelper::suggestedFilePath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The time is written with dots because Windows does not allow colons in file names.
    return QDir(folder).filePath(
        QStringLiteral("Quorza 3D %1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))));
}

void SharingHelper::share(QWidget &screen, MapWidget &mapWidget, QWidget *panel,
                          const PlaneMarker *selected) {
    const QImage snapshot = mapWidget.grabFramebuffer();
    const bool showsPanel = panel && panel->isVisible();
    // mapTo() requires the map widget to be an ancestor of the panel. It gives the panel's corner
    // in the map's points, as compose() expects.
    const auto share =
        compose(snapshot, mapWidget.devicePixelRatioF(), showsPanel ? panel->grab() : QPixmap(),
                showsPanel ? panel->mapTo(&mapWidget, QPoint()) : QPoint(), selected);
    if (!share) {
        NoteView::show(
            screen, QApplication::translate("SharingHelper", "There is no picture of the map to share yet."));
        return;
    }
    auto *mime = new QMimeData;
    mime->setImageData(share->image);
    mime->setText(share->text);
    // The clipboard takes ownership of the data. Copying comes before the dialog, so cancelling it
    // still leaves the picture and text to paste.
    QApplication::clipboard()->setMimeData(mime);

    const QString path = QFileDialog::getSaveFileName(
        &screen, QApplication::translate("SharingHelper", "Save Map Picture"), suggestedFilePath(),
        QApplication::translate("SharingHelper", "PNG images (*.png)"));
    QString note = QApplication::translate("SharingHelper", "The picture and “%1” are on the clipboard.")
                       .arg(share->text.toHtmlEscaped());
    // An empty path means the dialog was cancelled, and the note then mentions the clipboard
    // alone.
    if (!path.isEmpty())
        note = share->image.save(path, "PNG")
                   ? QApplication::translate("SharingHelper",
                                             "Saved to %1; the picture and its text are on the clipboard.")
                         .arg(path.toHtmlEscaped())
                   : QApplication::translate("SharingHelper",
                                             "Could not save %1; the picture is on the clipboard.")
                         .arg(path.toHtmlEscaped());
    NoteView::show(screen, note);
}

} // namespace quorza
