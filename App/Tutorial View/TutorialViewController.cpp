/*
 * Runs a short slide show over the map, pairing each slide's text with a camera movement. The
 * first show event disables map input and slides the card in; the next button advances until the
 * index passes the last slide, which ends the tutorial just as skipping does. Ending stops the
 * camera, returns the input and slides the card out before the delegate hears of it. One entrance
 * value, 0 for hidden and 1 for in place, drives the whole layout, so resizing and animation share
 * the same code.
 */
#include "Tutorial View/TutorialViewController.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraGlobeSpinAnimation.h"
#include "Camera/MapCameraLookAtAnimation.h"
#include "Camera/MapCameraOrbitAnimation.h"
#include "Controls/ScreenColors.h"
#include "Math/Constants.h"
#include "Math/GlobeProjection.h"
#include "Platform/StartView.h"
#include "ui_TutorialView.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <utility>

namespace quorza {

namespace {
// The strings are kept in the source language and translated when they are shown.
struct Slide {
    const char *title;
    const char *text;
};

// The order is tied to the switch in moveCamera(), which picks the camera movement by the same
// index.
const Slide SLIDES[TutorialViewController::SLIDE_COUNT] = {
    {QT_TRANSLATE_NOOP("TutorialViewController", "Welcome to Quorza 3D"),
     QT_TRANSLATE_NOOP("TutorialViewController",
                       "A new and exciting way to track world air traffic. Here are a "
                       "few tips to get you started...")},
    {QT_TRANSLATE_NOOP("TutorialViewController", "Change your perspective"),
     QT_TRANSLATE_NOOP("TutorialViewController",
                       "Tap the 3D button or drag up with two fingers to track any aircraft in 3D!")},
    {QT_TRANSLATE_NOOP("TutorialViewController", "Thousands of airports & locations"),
     QT_TRANSLATE_NOOP("TutorialViewController",
                       "Search for airports and locations or pinch-and-zoom to fly down to them!")},
    {QT_TRANSLATE_NOOP("TutorialViewController", "You're ready for takeoff!"),
     QT_TRANSLATE_NOOP("TutorialViewController",
                       "There's a lot to see and do in Quorza 3D. Let's get started.")},
};

// London Heathrow, where the second and third slides take the camera.
constexpr qz::LatLon AIRPORT(51.470022, -0.454295);
constexpr double SPIN_SPEED = 2;
constexpr double DIVE_HEIGHT = 0.01 * qz::EARTH_RADIUS;
constexpr double PULL_BACK_HEIGHT = 2 * qz::EARTH_RADIUS;
constexpr double FLIGHT_SECONDS = 3;
constexpr double ORBIT_TILT = 75;
constexpr int TEXT_FADE_MS = 500;
constexpr int ENTRANCE_MS = 1000;
// The card's widest and its distance from the window's sides and bottom, in points.
constexpr int CARD_WIDTH = 520;
constexpr int CARD_MARGIN = 16;
constexpr int CARD_BOTTOM = 10;
constexpr int SKIP_TOP = 10;

qz::Vector3 worldPosition(const qz::LatLon &latLon) {
    return qz::GlobeProjection().latLonToWorldPosition(latLon);
}
} // namespace

TutorialViewController::TutorialViewController(CameraSource camera, QWidget *mapInputView,
                                               TutorialViewDelegate &delegate, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TutorialView>()), camera_(std::move(camera)),
      mapInputView_(mapInputView), delegate_(delegate) {
    ui_->setupUi(this);
    // The root view is only a frame for the card: it takes no clicks of its own.
    setAttribute(Qt::WA_NoSystemBackground);
    ui_->pageControl->setNumberOfPages(SLIDE_COUNT);
    ui_->nextSlideButton->setColorGradient({GRADIENT_START_COLOR, GRADIENT_END_COLOR});
    ui_->nextSlideButton->applyGradient();
    ui_->nextSlideButton->setImage(QStringLiteral("next"), Qt::white);
    // setTextOpacity() casts each label's effect without checking, so the effects must be
    // installed before the first showSlide().
    for (QLabel *label : {ui_->slideTitleLabel, ui_->slideTextLabel})
        label->setGraphicsEffect(new QGraphicsOpacityEffect(label));
    connect(ui_->nextSlideButton, &QToolButton::clicked, this, &TutorialViewController::handleNextSlide);
    connect(ui_->skipButton, &QPushButton::clicked, this, &TutorialViewController::handleSkip);
    // This also starts the first camera movement, before the widget has been shown.
    showSlide(0, false);
    layoutCard();
}

// Destroying a running tutorial does not call tutorialDidFinish(); once finish() has run, the
// input is already back.
TutorialViewController::~TutorialViewController() {
    // A tutorial removed while running gives the map back its input.
    if (!finishing_)
        setMapInputEnabled(true);
}

void TutorialViewController::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events repeat whenever the widget is hidden and shown again, but the start sequence
    // must run once.
    if (started_)
        return;
    started_ = true;
    delegate_.tutorialDidStart(*this);
    // The card is placed out of sight first, so the animation begins from there.
    setEntrance(0);
    setMapInputEnabled(false);
    animateEntrance(1, nullptr);
}

void TutorialViewController::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutCard();
}

// The setter behind the "entrance" property, called by the animation at each step.
void TutorialViewController::setEntrance(double entrance) {
    entrance_ = entrance;
    layoutCard();
}

void TutorialViewController::layoutCard() {
    QWidget *footer = ui_->footerView;
    // A window 1000 wide gets a card of 520, one 400 wide gets 368, and the outer max stops the
    // width from going negative in a very narrow window.
    const int cardWidth = std::max(std::min(CARD_WIDTH, width() - 2 * CARD_MARGIN), 0);
    // Wrapped text makes the height depend on the width, so the width is settled first.
    const int cardHeight = footer->layout()->hasHeightForWidth()
                               ? footer->layout()->totalHeightForWidth(cardWidth)
                               : footer->sizeHint().height();
    const int nextHeight = ui_->nextSlideButton->height();
    // Out of sight the card sits three of its heights (and half the next button) below the bottom.
    const double hiddenBottom = 3.0 * cardHeight + nextHeight / 2.0;
    // With a card 150 high and a next button of 60, the hidden bottom is 450 + 30 = 480 below the
    // window. Entrance 0.5 gives 480 - 245 = 235, and entrance 1 gives -10, just inside the edge.
    const double bottom = hiddenBottom + entrance_ * (-CARD_BOTTOM - hiddenBottom);
    footer->setGeometry((width() - cardWidth) / 2, qRound(height() + bottom - cardHeight), cardWidth,
                        cardHeight);

    QWidget *header = ui_->headerView;
    const QSize headerSize = header->sizeHint();
    const double hiddenTop = -3.0 * headerSize.height();
    // The skip header mirrors this from above: at a height of 30 it travels from -90 down to 10.
    const double top = hiddenTop + entrance_ * (SKIP_TOP - hiddenTop);
    header->setGeometry(width() - CARD_MARGIN - headerSize.width(), qRound(top), headerSize.width(),
                        headerSize.height());
}

void TutorialViewController::showSlide(int slide, bool animated) {
    // Stepping past the last slide is how the next button finishes the tutorial.
    if (slide >= SLIDE_COUNT) {
        finish();
        return;
    }
    slide = std::max(slide, 0);
    // Stopping runs the old fade's state handler at once, which sets the old slide's texts. It
    // must therefore come before the new slide is set up.
    if (textFade_)
        textFade_->stop();
    if (!animated) {
        setSlideTexts(slide);
    } else {
        // Out over the first half, the new texts in over the second.
        auto *fade = new QVariantAnimation(this);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(TEXT_FADE_MS);
        connect(fade, &QVariantAnimation::valueChanged, this,
                [this, slide, swapped = false](const QVariant &value) mutable {
                    const double t = value.toDouble();
                    // The flag lives in the lambda, so the texts are swapped once per fade.
                    if (t >= 0.5 && !std::exchange(swapped, true))
                        setSlideTexts(slide);
                    // The opacity runs 1, 0.5, 0, 0.5, 1 for t of 0, 0.25, 0.5, 0.75, 1. It is set
                    // after the swap because setSlideTexts() puts it back to 1.
                    setTextOpacity(std::abs(1 - 2 * t));
                });
        // Stopped early too (a quick click on next), the texts end up those of the slide.
        connect(fade, &QVariantAnimation::stateChanged, this, [this, slide](QAbstractAnimation::State state) {
            if (state == QAbstractAnimation::Stopped)
                setSlideTexts(slide);
        });
        textFade_ = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    moveCamera(slide);
    // Set at once and not when the fade ends, so quick clicks on next each move one slide further.
    currentSlide_ = slide;
    ui_->pageControl->setCurrentPage(slide);
}

void TutorialViewController::setSlideTexts(int slide) {
    ui_->slideTitleLabel->setText(tr(SLIDES[slide].title));
    ui_->slideTextLabel->setText(tr(SLIDES[slide].text));
    setTextOpacity(1);
    // Longer or shorter texts change the card's height, so it is placed again.
    layoutCard();
}

void TutorialViewController::setTextOpacity(double opacity) {
    for (QLabel *label : {ui_->slideTitleLabel, ui_->slideTextLabel})
        static_cast<QGraphicsOpacityEffect *>(label->graphicsEffect())->setOpacity(opacity);
}

void TutorialViewController::moveCamera(int slide) {
    // The camera is asked for at each use and may be null, in which case the slides go on without
    // moving the map.
    qz::MapCamera *camera = camera_();
    if (!camera)
        return;
    std::shared_ptr<qz::MapCameraAnimation> animation;
    switch (slide) {
    case 0:
        // The first slide jumps to the start view before spinning, while the later ones set off
        // from wherever the camera is.
        camera->lookAt(START_VIEW);
        camera->setHeightAboveEarth(START_VIEW.height());
        animation = std::make_shared<qz::MapCameraGlobeSpinAnimation>(*camera, SPIN_SPEED, true);
        break;
    case 1:
        animation = std::make_shared<qz::MapCameraLookAtAnimation>(*camera, worldPosition(AIRPORT), 0,
                                                                   DIVE_HEIGHT, FLIGHT_SECONDS);
        break;
    case 2:
        // The orbit keeps the camera's present height. If the user goes on before the dive has
        // ended, the circle is flown higher than DIVE_HEIGHT.
        animation = std::make_shared<qz::MapCameraOrbitAnimation>(*camera, worldPosition(AIRPORT),
                                                                  camera->heightAboveEarth(), ORBIT_TILT);
        break;
    default:
        animation = std::make_shared<qz::MapCameraLookAtAnimation>(*camera, worldPosition(START_VIEW), 0,
                                                                   PULL_BACK_HEIGHT, FLIGHT_SECONDS);
        break;
    }
    camera->setAnimation(std::move(animation));
}

void TutorialViewController::handleNextSlide() {
    // The card can still be clicked while it slides out, and a new slide would then set the camera
    // moving again.
    if (!finishing_)
        showSlide(currentSlide_ + 1, true);
}

void TutorialViewController::handleSkip() {
    finish();
}

void TutorialViewController::finish() {
    // Skipping twice, or skipping during the slide-out, must not notify the delegate a second
    // time.
    if (finishing_)
        return;
    finishing_ = true;
    if (qz::MapCamera *camera = camera_())
        camera->setAnimation(nullptr);
    // The map takes input again at once, while the delegate is told only when the slide-out has
    // finished.
    setMapInputEnabled(true);
    animateEntrance(0, [this] { delegate_.tutorialDidFinish(*this); });
}

void TutorialViewController::animateEntrance(double to, std::function<void()> done) {
    // An animation stopped before its end does not emit finished, so its callback is dropped.
    if (entranceAnimation_)
        entranceAnimation_->stop();
    auto *animation = new QPropertyAnimation(this, "entrance", this);
    entranceAnimation_ = animation;
    animation->setDuration(ENTRANCE_MS);
    // Starting from the current value avoids a jump: a slide-in interrupted at 0.4 goes back out
    // from 0.4, still over the full duration.
    animation->setStartValue(entrance_);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    if (done)
        connect(animation, &QPropertyAnimation::finished, this, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TutorialViewController::setMapInputEnabled(bool enabled) {
    if (mapInputView_)
        mapInputView_->setEnabled(enabled);
}

} // namespace quorza
