#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <iosfwd>
#include <vector>

namespace quorza {

class MapWidget;

// A measured run of the main screen. Timed from its creation (first thing at start): the first
// frame drawn with traffic over the globe; then, a few seconds later, the camera flies a fixed
// route (Europe, down to London, over to New York, out into space, and round again) while the time
// between drawn frames is recorded for `frames` frames. The report is one line on `out`, and the
// program quits.
class FrameReport : public QObject {
    Q_OBJECT
public:
    FrameReport(int frames, std::ostream &out);

    // Starts watching the window's map.
    void attach(MapWidget &mapWidget);

    // The `share` (0 to 1) quantile of `values`, by nearest rank; 0 for none.
    static double quantile(std::vector<double> values, double share);

private:
    enum class Stage { waitingForTraffic, settling, flying, done };

    void frameDidSwap();
    void flyNextLeg();
    void finish();

    int frames_;
    std::ostream &out_;
    MapWidget *mapWidget_ = nullptr;
    QElapsedTimer clock_;
    Stage stage_ = Stage::waitingForTraffic;
    double firstTrafficMs_ = 0;
    double stageStartMs_ = 0;
    double lastFrameMs_ = 0;
    std::size_t aircraft_ = 0;
    std::size_t leg_ = 0;
    std::vector<double> frameTimes_;
};

} // namespace quorza
