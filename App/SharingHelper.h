#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace quorza {

class MapWidget;
class PlaneMarker;

// Shares a picture of the map: the map as drawn, the selected aircraft's panel where it stands, and
// the program's logo at the top, with a line of text naming the aircraft. The desktop has no share
// sheet, so the picture and text go to the clipboard and the picture into a file the user picks.
class SharingHelper {
public:
    struct Share {
        QImage image;
        QString text;
    };
    // The logo's box in the picture, in points.
    static constexpr double LOGO_WIDTH = 155;
    static constexpr double LOGO_HEIGHT = 33;
    static constexpr double LOGO_TOP = 15;

    // What the picture says: the aircraft's flight number (else callsign) and altitude in feet
    // when it has both, else the program's line.
    static QString shareText(const PlaneMarker *selected);
    // `snapshot` is the map in pixels at `scale` pixels a point; `panel` (may be null) is drawn at
    // `panelPosition` points. None without a picture of the map.
    static std::optional<Share> compose(const QImage &snapshot, qreal scale, const QPixmap &panel,
                                        QPoint panelPosition, const PlaneMarker *selected);
    // The program's name on a dark rounded plate, LOGO_WIDTH × LOGO_HEIGHT points.
    static QPixmap shareLogo(qreal scale);

    // Composes the picture from the map widget and `panel` (may be null), copies it with its text to
    // the clipboard, and asks where to save it. Says what happened in a note over `screen`.
    static void share(QWidget &screen, MapWidget &mapWidget, QWidget *panel, const PlaneMarker *selected);
    // The file name offered for saving: "Quorza 3D 2026-12-14 04.05.06.png" in the pictures folder.
    static QString suggestedFilePath();
};

} // namespace quorza
