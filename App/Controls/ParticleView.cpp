/*
 * Simulates and paints particles falling from the top edge. Starting turns the public settings
 * into one emitter cell and one sprite per colour, then runs a timer whose every tick advances the
 * simulation by the measured time and asks for a repaint. Cells, sprites and owed births share one
 * index, so they are rebuilt together and the particles that refer to them are dropped. Stopping
 * only ends the births; the timer runs on until the last particle is gone.
 */
#include "Controls/ParticleView.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorza {

namespace {

constexpr int FRAME_INTERVAL_MS = 16;
// From here to SCALE_SPEED the values hold for an intensity of 1. The default of 0.5 gives 3
// births a second for each colour, living 7 seconds.
constexpr float BIRTH_RATE = 6;
constexpr float LIFETIME = 14;
constexpr float VELOCITY = 350;
constexpr float CONFETTI_VELOCITY_RANGE = 80;
constexpr float SNOW_VELOCITY_RANGE = 20;
constexpr float SPIN = 3.5f;
constexpr float SPIN_RANGE = 4;
constexpr float SCALE_SPEED = -0.1f;
constexpr QSize CONFETTI_SIZE(14, 7);
constexpr int SNOWFLAKE_DIAMETER = 12;

// The particle images: a strip of paper in the colour, or a soft flake.
QImage sprite(ParticleView::ParticleType type, const QColor &color) {
    const QSize size = type == ParticleView::ParticleType::confetti
                           ? CONFETTI_SIZE
                           : QSize(SNOWFLAKE_DIAMETER, SNOWFLAKE_DIAMETER);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (type == ParticleView::ParticleType::confetti) {
        painter.fillRect(image.rect(), color);
        return image;
    }
    const double radius = SNOWFLAKE_DIAMETER / 2.0;
    QRadialGradient flake(radius, radius, radius);
    QColor edge = color;
    edge.setAlphaF(0);
    flake.setColorAt(0, color);
    // The flake keeps its full colour to half the radius, then fades out towards the rim.
    flake.setColorAt(0.5, color);
    flake.setColorAt(1, edge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(flake);
    painter.drawEllipse(image.rect());
    return image;
}

} // namespace

const std::vector<QColor> &ParticleView::defaultColors() {
    static const std::vector<QColor> colors{
        QColor::fromRgbF(0.95f, 0.40f, 0.27f), QColor::fromRgbF(1.00f, 0.78f, 0.36f),
        QColor::fromRgbF(0.48f, 0.78f, 0.64f), QColor::fromRgbF(0.30f, 0.76f, 0.85f),
        QColor::fromRgbF(0.58f, 0.39f, 0.55f)};
    return colors;
}

ParticleView::ParticleView(QWidget *parent) : QWidget(parent), colors(defaultColors()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // Only set up here; the timer first runs in start().
    frameTimer_.setInterval(FRAME_INTERVAL_MS);
    connect(&frameTimer_, &QTimer::timeout, this, &ParticleView::tick);
}

ParticleView::~ParticleView() = default;

ParticleView::EmitterCell ParticleView::makeEmitterCell(const QColor &color) const {
    const float i = intensity;
    EmitterCell cell;
    cell.birthRate = BIRTH_RATE * i;
    cell.lifetime = LIFETIME * i;
    cell.lifetimeRange = 0;
    cell.color = color;
    cell.velocity = VELOCITY * i;
    cell.velocityRange = (type == ParticleType::confetti ? CONFETTI_VELOCITY_RANGE : SNOW_VELOCITY_RANGE) * i;
    // π points straight down. giveBirth() halves the range, so particles leave within π/8 (22.5°)
    // of that on either side.
    cell.emissionLongitude = std::numbers::pi_v<float>;
    cell.emissionRange = std::numbers::pi_v<float> / 4;
    cell.spin = SPIN * i;
    cell.spinRange = SPIN_RANGE * i;
    // At an intensity of 0.5 particles are born at 0.5 to 1.5 times the sprite's size and lose
    // 0.05 a second. At 1 the smallest start near 0 and vanish long before their lifetime ends.
    cell.scaleRange = i;
    cell.scaleSpeed = SCALE_SPEED * i;
    cell.contents = type;
    return cell;
}

void ParticleView::cover(QWidget *host) {
    // Changing the parent hides a widget, so show() has to follow.
    setParent(host);
    setGeometry(host->rect());
    host->installEventFilter(this);
    raise();
    show();
}

bool ParticleView::eventFilter(QObject *watched, QEvent *event) {
    // Keeps the overlay as large as its host. A former host may still have this filter installed,
    // and its resizes are ignored.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ParticleView::start() {
    Emitter emitter;
    // The line takes the view's width at this moment, so cover the host before starting.
    emitter.position = QPointF(width() / 2.0, 0);
    emitter.width = float(width());
    sprites_.clear();
    for (const QColor &color : colors) {
        emitter.cells.push_back(makeEmitterCell(color));
        sprites_.push_back(sprite(type, color));
    }
    // Particles of an earlier emitter are dropped with their sprites.
    particles_.clear();
    pendingBirths_.assign(emitter.cells.size(), 0);
    emitter_ = std::move(emitter);
    active_ = true;
    // Restarted so that the first tick doesn't count the time before this call.
    clock_.start();
    frameTimer_.start();
}

void ParticleView::stop() {
    if (emitter_)
        emitter_->birthRate = 0;
    active_ = false;
}

void ParticleView::tick() {
    // Measured time keeps the speed steady when frames come late; restart() gives milliseconds, so
    // 16 becomes 0.016.
    advance(clock_.restart() / 1000.0);
    update();
    if (!active_ && particles_.empty())
        frameTimer_.stop();
}

void ParticleView::giveBirth(const EmitterCell &cell, std::size_t sprite) {
    // Uniform from -range to range, so a range is the greatest deviation to either side and must
    // not be negative.
    auto spread = [this](float range) {
        return std::uniform_real_distribution<float>(-range, range)(random_);
    };
    Particle particle;
    particle.position = emitter_->position + QPointF(spread(emitter_->width / 2), 0);
    const float direction = cell.emissionLongitude + spread(cell.emissionRange / 2);
    const float speed = cell.velocity + spread(cell.velocityRange);
    // With 0 as up and y growing downwards, a direction of π gives (0, 1), straight down.
    particle.velocity = QPointF(std::sin(direction), -std::cos(direction)) * speed;
    particle.lifetime = cell.lifetime + spread(cell.lifetimeRange);
    particle.spin = cell.spin + spread(cell.spinRange);
    particle.scale = 1 + spread(cell.scaleRange);
    particle.scaleSpeed = cell.scaleSpeed;
    particle.sprite = sprite;
    particles_.push_back(particle);
}

void ParticleView::advance(double seconds) {
    const float dt = float(seconds);
    // The margin lets a particle leave the view before it is removed.
    const double bottom = height() + SNOWFLAKE_DIAMETER * 2;
    std::erase_if(particles_, [&](Particle &particle) {
        particle.age += dt;
        particle.position += particle.velocity * dt;
        particle.angle += particle.spin * dt;
        particle.scale += particle.scaleSpeed * dt;
        return particle.age >= particle.lifetime || particle.scale <= 0 || particle.position.y() > bottom;
    });
    // Births come after the movement, so a new particle is first drawn on the top edge.
    if (!emitter_ || emitter_->birthRate <= 0)
        return;
    for (std::size_t i = 0; i < emitter_->cells.size(); ++i) {
        // The fraction carries over: 3 births a second over 16 ms frames add 0.048 each, so one is
        // due about every 21 frames. A long frame may owe several at once.
        pendingBirths_[i] += double(emitter_->cells[i].birthRate * emitter_->birthRate) * seconds;
        for (; pendingBirths_[i] >= 1; pendingBirths_[i] -= 1)
            giveBirth(emitter_->cells[i], i);
    }
}

void ParticleView::paint(QPainter &painter) {
    for (const Particle &particle : particles_) {
        const QImage &image = sprites_[particle.sprite];
        // The last step added applies first: the image is scaled, turned about its own middle,
        // then moved into place.
        QTransform transform;
        transform.translate(particle.position.x(), particle.position.y());
        transform.rotateRadians(particle.angle);
        transform.scale(particle.scale, particle.scale);
        painter.setTransform(transform);
        painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    }
    // A caller's own transform has been replaced by now and isn't restored.
    painter.resetTransform();
}

void ParticleView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter);
}

} // namespace quorza
