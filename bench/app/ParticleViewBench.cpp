// One frame of the Santa panel's snow over a full-HD window: moving the flakes on and painting them,
// once the snowfall has reached its steady state.

#include "Controls/ParticleView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void BM_SnowFrame(benchmark::State &state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qz-app-bench";
    static char *argv[] = {name, nullptr};
    // One application object per process, whichever benchmark makes it.
    if (!QApplication::instance())
        new QApplication(argc, argv);
    constexpr double FRAME = 1 / 60.0;
    quorza::ParticleView view;
    view.resize(1920, 1080);
    view.colors = {Qt::white};
    view.type = quorza::ParticleView::ParticleType::snow;
    view.intensity = 0.8f;
    view.start();
    for (int frame = 0; frame < 60 * 15; ++frame)
        view.advance(FRAME);
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    for (auto _ : state) {
        view.advance(FRAME);
        QPainter painter(&target);
        view.paint(painter);
    }
    state.counters["particles"] = double(view.particleCount());
}
BENCHMARK(BM_SnowFrame)->Unit(benchmark::kMicrosecond);

} // namespace
