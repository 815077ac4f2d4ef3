#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QPropertyAnimation;
class QVariantAnimation;

namespace qz {
class MapCamera;
}

namespace Ui {
class TutorialView;
}

namespace quorza {

class TutorialViewController;

// The main screen's side of the tutorial.
class TutorialViewDelegate {
public:
    virtual ~TutorialViewDelegate() = default;
    // The main screen hides its buttons.
    virtual void tutorialDidStart(TutorialViewController &tutorial) = 0;
    // The main screen shows its buttons again and removes the tutorial.
    virtual void tutorialDidFinish(TutorialViewController &tutorial) = 0;
};

// The first-run tutorial, laid out by TutorialView.ui: four slides in a card at the bottom of the
// live map, each moving the camera with one of the engine's animations while the user reads. The
// map takes no input while it runs; the next button after the last slide, the skip button or Esc
// end it. Everywhere outside its card and skip button the map shows through.
class TutorialViewController : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double entrance READ entrance WRITE setEntrance)
public:
    static constexpr int SLIDE_COUNT = 4;

    // The map's camera, none while the map does not exist.
    using CameraSource = std::function<qz::MapCamera *()>;

    // `mapInputView` is the map's widget, switched off for input while the tutorial runs.
    TutorialViewController(CameraSource camera, QWidget *mapInputView, TutorialViewDelegate &delegate,
                           QWidget *parent = nullptr);
    ~TutorialViewController() override;

    const Ui::TutorialView &ui() const { return *ui_; }
    int currentSlide() const { return currentSlide_; }
    bool isFinishing() const { return finishing_; }

    // Sets the slide's title and text (faded over when animated) and moves the camera; past the
    // last slide it ends the tutorial.
    void showSlide(int slide, bool animated);

    // How far the card and skip button have come in: 0 out of sight, 1 in place.
    double entrance() const { return entrance_; }
    void setEntrance(double entrance);

public slots:
    void handleNextSlide();
    void handleSkip();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutCard();
    void setSlideTexts(int slide);
    void setTextOpacity(double opacity);
    void moveCamera(int slide);
    void finish();
    void animateEntrance(double to, std::function<void()> done);
    void setMapInputEnabled(bool enabled);

    std::unique_ptr<Ui::TutorialView> ui_;
    CameraSource camera_;
    QPointer<QWidget> mapInputView_;
    TutorialViewDelegate &delegate_;
    int currentSlide_ = 0;
    double entrance_ = 0;
    bool started_ = false;
    bool finishing_ = false;
    QPointer<QVariantAnimation> textFade_;
    QPointer<QPropertyAnimation> entranceAnimation_;
};

} // namespace quorza
