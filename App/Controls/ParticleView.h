#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace quorza {

// A full-window overlay of falling particles (snow, or confetti in several colours) drawn with
// QPainter. It takes no input: clicks and touches reach the views below it. Main thread.
class ParticleView : public QWidget {
    Q_OBJECT
public:
    enum class ParticleType { confetti, snow };

    // How one kind of particle is born and moves; times in seconds, lengths in pixels, angles in
    // radians (0 is up, π down).
    struct EmitterCell {
        float birthRate = 0;
        float lifetime = 0;
        float lifetimeRange = 0;
        QColor color;
        float velocity = 0;
        float velocityRange = 0;
        float emissionLongitude = 0;
        float emissionRange = 0;
        float spin = 0;
        float spinRange = 0;
        float scaleRange = 0;
        float scaleSpeed = 0;
        ParticleType contents = ParticleType::confetti;
    };

    // A line along the top edge that gives birth to the cells' particles.
    struct Emitter {
        QPointF position;
        float width = 0;
        // Multiplies every cell's birth rate; 0 once stopped.
        float birthRate = 1;
        std::vector<EmitterCell> cells;
    };

    static const std::vector<QColor> &defaultColors();

    explicit ParticleView(QWidget *parent = nullptr);
    ~ParticleView() override;

    // Each takes effect at the next start().
    std::vector<QColor> colors;
    float intensity = 0.5f;
    ParticleType type = ParticleType::confetti;

    // Lies over the whole of `host` from now on, above its other children.
    void cover(QWidget *host);
    // A fresh emitter from the settings above, emitting.
    void start();
    // No more births; the particles in flight finish their lifetime.
    void stop();
    bool isActive() const { return active_; }
    const std::optional<Emitter> &emitter() const { return emitter_; }
    std::size_t particleCount() const { return particles_.size(); }

    // Moves the particles on by `seconds` and gives birth to new ones: what each frame does.
    void advance(double seconds);
    // Draws the particles as they are now.
    void paint(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Particle {
        QPointF position;
        QPointF velocity;
        float age = 0;
        float lifetime = 0;
        float angle = 0;
        float spin = 0;
        float scale = 1;
        float scaleSpeed = 0;
        // Into sprites_.
        std::size_t sprite = 0;
    };

    EmitterCell makeEmitterCell(const QColor &color) const;
    void tick();
    void giveBirth(const EmitterCell &cell, std::size_t sprite);

    std::optional<Emitter> emitter_;
    bool active_ = false;
    std::vector<Particle> particles_;
    // One tinted sprite per cell; births owed per cell, carried over between frames.
    std::vector<QImage> sprites_;
    std::vector<double> pendingBirths_;
    std::mt19937 random_{2412};
    QTimer frameTimer_;
    QElapsedTimer clock_;
};

} // namespace quorza
