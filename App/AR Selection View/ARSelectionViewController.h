#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class ARSelectionView;
}

namespace qz {
class ARManagerDelegate;
class Marker;
class QZMapView;
} // namespace qz

namespace quorza {

// The host screen's side of the AR selection screen.
class ARSelectionViewDelegate {
public:
    virtual ~ARSelectionViewDelegate() = default;
    // The user confirmed an area and AR runs.
    virtual void didStartAR() = 0;
    // The user cancelled; AR is over.
    virtual void didEndAR() = 0;
};

// Laid over the globe for the whole of augmented reality, as the AR manager's delegate: first the
// user moves the globe until the target mark lies over the wanted area and clicks the tick, then
// looks for the table until the map is placed. A rounded panel at the bottom says what to do, or
// why the camera does not track; the cancel button ends AR at any time. Clicks and drags away from
// its controls go to the map.
class ARSelectionViewController : public QWidget {
    Q_OBJECT
public:
    // Space between the prompt panel and the tick button below it.
    static constexpr int BUTTON_GAP = 10;
    // Space kept free at the top and bottom of the map.
    static constexpr int EDGE_MARGIN = 10;

    // The screen is a child of `parent` (the map's widget) and fills it.
    ARSelectionViewController(qz::QZMapView &mapView, QWidget *parent);
    ~ARSelectionViewController() override;

    void setDelegate(ARSelectionViewDelegate *delegate) { delegate_ = delegate; }
    const Ui::ARSelectionView &ui() const { return *ui_; }
    // The AR manager's delegate this screen acts as.
    std::shared_ptr<qz::ARManagerDelegate> managerDelegate() const { return managerDelegate_; }
    // The prompt panel's distance from the bottom edge.
    int labelContainerBottomConstraint() const { return labelContainerBottomConstraint_; }
    QString promptText() const;

    static QString areaPrompt();
    static QString surfacePrompt();
    static QString resetPrompt();

    // Writes the table marker, at the marker size the camera expects, to `path`: a PNG for a name
    // ending in .png, otherwise an A4 PDF (".pdf" is added to a name without a suffix). A line
    // under the prompt says where it went, or that it could not be saved.
    void saveMarker(const QString &path);

public slots:
    void didSelectPoint();
    void didCancel();
    // Asks where to save the marker sheet, then saves it there.
    void chooseMarkerFile();

    // The AR manager's calls.
    void didPlaceMap();
    void didSelectMarker(const std::shared_ptr<qz::Marker> &marker);
    void didResetSession();
    void sessionStatusDidChange(const std::optional<std::string> &status);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPrompt(const QString &text);
    void showLabel();
    void showNote(const QString &note);
    void fitToParent();

    std::unique_ptr<Ui::ARSelectionView> ui_;
    qz::QZMapView &mapView_;
    ARSelectionViewDelegate *delegate_ = nullptr;
    std::shared_ptr<qz::ARManagerDelegate> managerDelegate_;
    int labelContainerBottomConstraint_ = 0;
    // The prompt that shows again once the camera tracks; empty once the map is placed.
    QString prompt_;
    std::optional<std::string> status_;
    // A line under the prompt about the last marker save, until the prompt changes.
    QString note_;
};

} // namespace quorza
