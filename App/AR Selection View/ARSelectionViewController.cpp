/*
 * Runs the screen from aiming to placement: the tick turns the middle of the map view into a
 * latitude and longitude and starts AR there, after which the AR manager's calls arrive through a
 * forwarding delegate and change the panel. The panel's text is built in one place from three
 * pieces of state: the prompt, the camera status and a note about the last marker save. A status
 * takes the prompt's place without erasing it, so the prompt can return. The tick button has to be
 * hidden before the prompt changes, because the panel's position depends on it.
 */
#include "AR Selection View/ARSelectionViewController.h"

#include "AR/ARManager.h"
#include "AR/ARManagerDelegate.h"
#include "Camera/MapCamera.h"
#include "Map.h"
#include "Math/Projection.h"
#include "Platform/ARSession/ARMarkerSheet.h"
#include "Platform/QZMapView.h"
#include "ui_ARSelectionView.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace quorza {

namespace {
constexpr int TARGET_SIZE = 72;

// Forwards the AR manager's calls to the screen while the screen exists.
class ManagerDelegate : public qz::ARManagerDelegate {
public:
    explicit ManagerDelegate(ARSelectionViewController &screen) : screen_(screen) {}
    void didPlaceMap() override { screen_.didPlaceMap(); }
    void didSelectMarker(const std::shared_ptr<qz::Marker> &marker) override {
        screen_.didSelectMarker(marker);
    }
    void didResetSession() override { screen_.didResetSession(); }
    void sessionStatusDidChange(const std::optional<std::string> &status) override {
        screen_.sessionStatusDidChange(status);
    }

private:
    ARSelectionViewController &screen_;
};

// A ring with a cross, white on a dark outline so that it shows over sea and land alike.
QPixmap targetMark(qreal pixelRatio) {
    // The pixmap is sized in device pixels but drawn in logical ones: at a ratio of 2 it holds 144
    // by 144 pixels, while the painter still works in a 72 by 72 square.
    QPixmap pixmap(QSize(TARGET_SIZE, TARGET_SIZE) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(TARGET_SIZE / 2.0, TARGET_SIZE / 2.0);
    // The dark pass has to come first. The white pass over it is half as wide, 2.5 against 5,
    // which leaves 1.25 of dark edge on either side of each line.
    for (const auto &[color, width] :
         {std::pair{QColor(0, 0, 0, 140), 5.0}, std::pair{QColor(Qt::white), 2.5}}) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(centre, 24, 24);
        // Each arm runs from 14 to 34 units out, so it crosses the ring at radius 24 and leaves
        // the exact centre open.
        for (const QPointF direction : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
            painter.drawLine(centre + direction * 14, centre + direction * 34);
    }
    return pixmap;
}
} // namespace

// The forwarding delegate only stores the reference it is given here, so nothing is called on the
// screen before it is fully built.
ARSelectionViewController::ARSelectionViewController(qz::QZMapView &mapView, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ARSelectionView>()), mapView_(mapView),
      managerDelegate_(std::make_shared<ManagerDelegate>(*this)) {
    ui_->setupUi(this);
    ui_->selectionIndicator->setPixmap(targetMark(devicePixelRatioF()));
    ui_->selectionIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_->selectionButton->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(15, 216, 80); "
                                                       "color: white; border-radius: 28px; font-size: 26px; "
                                                       "font-weight: bold; }"));
    ui_->selectionButton->setShortcut(QKeySequence(Qt::Key_Return));
    connect(ui_->selectionButton, &QPushButton::clicked, this, &ARSelectionViewController::didSelectPoint);
    connect(ui_->cancelButton, &QToolButton::clicked, this, &ARSelectionViewController::didCancel);
    connect(ui_->markerButton, &QToolButton::clicked, this, &ARSelectionViewController::chooseMarkerFile);
    if (parent) {
        // A parent's resize does not reach its children as an event of their own, so the screen
        // watches the parent to keep its size in step.
        parent->installEventFilter(this);
        fitToParent();
    }
    showPrompt(areaPrompt());
}

ARSelectionViewController::~ARSelectionViewController() = default;

QString ARSelectionViewController::areaPrompt() {
    return tr(
        "Move the target over the area you'd like to view in Augmented Reality and tap the tick button!");
}

QString ARSelectionViewController::surfacePrompt() {
    return tr("Point your device at a flat surface and move it slowly until a lot of yellow dots appear.");
}

QString ARSelectionViewController::resetPrompt() {
    return tr(
        "Now we need to find a flat surface! Point your device at a table or the ground and slowly move it "
        "around.");
}

// Tests isHidden() rather than visibility, so the text is also reported while the screen itself
// has not been shown yet.
QString ARSelectionViewController::promptText() const {
    return ui_->labelContainer->isHidden() ? QString() : ui_->label->text();
}

void ARSelectionViewController::fitToParent() {
    const QRect area = parentWidget()->rect();
    // An 800 by 600 parent gives a screen of 800 by 580 starting at y = 10. Equal margins keep the
    // screen's middle on the parent's middle.
    setGeometry(area.adjusted(0, EDGE_MARGIN, 0, -EDGE_MARGIN));
}

bool ARSelectionViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToParent();
    // The base class does not consume the event, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ARSelectionViewController::showLabel() {
    // A camera that does not track says so instead of the prompt, until it tracks again.
    QString text = status_ ? QString::fromStdString(*status_) : prompt_;
    if (!note_.isEmpty())
        text += QLatin1Char('\n') + note_;
    ui_->label->setText(text);
    ui_->labelContainer->show();
    // The panel sits above the tick button until the button goes away, then at the bottom.
    const bool aboveButton = !ui_->selectionButton->isHidden();
    // Relies on the button's explicit hidden state, so callers that hide the button must do it
    // before they refresh the label.
    ui_->labelRow->setContentsMargins(0, 0, 0, aboveButton ? BUTTON_GAP : 0);
    // With a button at most 56 high, for example, the distance is 56 + 10 = 66.
    labelContainerBottomConstraint_ = aboveButton ? ui_->selectionButton->maximumHeight() + BUTTON_GAP : 0;
}

// A new prompt drops the note, since the note belongs to the step in which the marker was saved.
void ARSelectionViewController::showPrompt(const QString &text) {
    prompt_ = text;
    note_.clear();
    showLabel();
}

void ARSelectionViewController::showNote(const QString &note) {
    note_ = note;
    showLabel();
}

void ARSelectionViewController::saveMarker(const QString &path) {
    // Lower-casing makes "sheet.PNG" count as a PNG. A name such as "sheet.txt" keeps its suffix
    // but receives PDF content, and "sheet" becomes "sheet.pdf".
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString file = suffix.isEmpty() ? path + QStringLiteral(".pdf") : path;
    const std::filesystem::path target(QFile::encodeName(file).toStdString());
    const double markerSize = mapView_.map().options().arSession.markerSize;
    const bool saved = suffix == QStringLiteral("png") ? qz::ARMarkerSheet::writePNG(target, markerSize)
                                                       : qz::ARMarkerSheet::writePDF(target, markerSize);
    showNote(saved ? tr("Marker saved to %1").arg(file) : tr("Could not save the marker to %1").arg(file));
}

void ARSelectionViewController::chooseMarkerFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Marker"),
                                                      QDir(folder).filePath(tr("Quorza 3D table marker.pdf")),
                                                      tr("PDF for printing (*.pdf);;PNG images (*.png)"));
    // The path is empty when the user cancels the dialog; the panel then stays as it was.
    if (!path.isEmpty())
        saveMarker(path);
}

void ARSelectionViewController::didSelectPoint() {
    // Viewport coordinates run from 0 to 1, so this is the middle of the map view whatever its
    // size. The target mark itself is not consulted and has to lie over that point.
    const auto centre = mapView_.camera().cartesianAtViewportPoint(qz::Vector2(0.5, 0.5));
    // Sky in the middle of the view: nothing to show.
    if (!centre)
        return;
    mapView_.startAR(mapView_.projection().worldPositionToLatLon(*centre));
    ui_->selectionButton->hide();
    ui_->selectionIndicator->hide();
    // Read after startAR() and before showPrompt(), so that a camera which is not tracking from
    // the outset is reported at once. Without a manager status_ keeps its value.
    if (const qz::ARManager *manager = mapView_.arManager())
        status_ = manager->sessionStatus();
    showPrompt(surfacePrompt());
    if (delegate_)
        delegate_->didStartAR();
}

void ARSelectionViewController::didCancel() {
    // Cancelling is also possible before the tick, when no AR runs; the delegate is told in both
    // cases.
    if (mapView_.arActive())
        mapView_.stopAR();
    if (delegate_)
        delegate_->didEndAR();
}

void ARSelectionViewController::didPlaceMap() {
    prompt_.clear();
    note_.clear();
    // The table is found: the marker has done its work.
    ui_->markerButton->hide();
    // A status stays on the panel after placement. Because the prompt is now empty,
    // sessionStatusDidChange() hides the panel once the status clears.
    if (status_)
        return;
    ui_->labelContainer->hide();
    labelContainerBottomConstraint_ = 0;
}

void ARSelectionViewController::didSelectMarker(const std::shared_ptr<qz::Marker> &marker) {
    if (delegate_)
        mapView_.selectMarker(marker);
}

void ARSelectionViewController::didResetSession() {
    // A null marker clears the selection made in the session that was reset.
    if (delegate_)
        mapView_.selectMarker(nullptr);
    ui_->markerButton->show();
    showPrompt(resetPrompt());
}

void ARSelectionViewController::sessionStatusDidChange(const std::optional<std::string> &status) {
    status_ = status;
    // Also redraws when the status clears while a step is still open, which brings the waiting
    // prompt back.
    if (status_ || !prompt_.isEmpty())
        showLabel();
    else
        ui_->labelContainer->hide();
}

} // namespace quorza
