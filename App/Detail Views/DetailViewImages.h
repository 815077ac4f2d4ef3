#pragma once

#include <QImage>

namespace quorza {

// The detail panel's small images, drawn from shapes at three times their size in points so
// that they stay sharp on any screen.
class DetailViewImages {
public:
    // The companion app's mark on its button: a white aircraft in a ring, 25 × 25 points.
    static QImage trackingLogo();
    // What the airline logo's place shows until (or unless) a logo arrives: a grey aircraft,
    // 140 × 70 points.
    static QImage logoPlaceholder();
};

} // namespace quorza
