/*
 * Drives the AR selection screen through the calls it gets from its buttons and from the AR
 * session, and watches the effect on three sides: the prompt and widgets, the map view's AR state,
 * and the host that is told of start and end. The usual order is choosing a point, which starts
 * AR, then placing the map, perhaps resetting, and at last cancelling. One GPU context and device
 * serve the whole suite, while the map view, parent widget and screen are made anew for each test.
 */
#include "AR Selection View/ARSelectionViewController.h"

#include "AR/ARManager.h"
#include "Camera/MapCamera.h"
#include "Platform/GPU/GPUContext.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUView.h"
#include "Platform/QZMapView.h"
#include "QtTestApplication.h"
#include "Renderer/Model/Marker.h"
#include "ui_ARSelectionView.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quorza {
namespace {

// Counts calls instead of setting flags, so a callback sent twice fails a test just as one that is
// not sent.
struct RecordingHost : ARSelectionViewDelegate {
    int started = 0;
    int ended = 0;
    void didStartAR() override { ++started; }
    void didEndAR() override { ++ended; }
};

// The screen over a real map view (headless GL), its camera looking at the globe.
class ARSelectionViewControllerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ensureQtApplication();
        std::string error;
        context_ = qz::EGLHeadlessContext::create(error);
        // A failed assertion returns from this function, so no device is made without a context.
        ASSERT_TRUE(context_) << error;
        device_ = qz::GPUDevice::createWithCurrentContext();
    }
    static void TearDownTestSuite() {
        // Work put off by the device is run while both it and its context still exist. The context
        // goes last because the device was created with it current.
        device_->performDeferredWork();
        device_.reset();
        context_.reset();
    }

    void SetUp() override {
        qz::MapOptions options;
        // Asks for a simulated camera, so that starting AR in a test does not depend on a real
        // one.
        options.arSession.camera = "simulated";
        mapView = qz::QZMapView::create(std::make_shared<qz::GPUView>(device_, 1, 1), 400, 600, 1, options);
        mapView->camera().lookAt(qz::LatLon(51.47, -0.46, 2000));
        // The map is updated after the camera is placed and before the screen is built, so the
        // screen opens over a view already looking at its point.
        mapView->update();
        parent.resize(400, 600);
        screen = new ARSelectionViewController(*mapView, &parent);
        screen->setDelegate(&host);
    }
    void TearDown() override {
        // The screen holds a reference to the map view, so it must go first. Left to its parent
        // widget it would be deleted only with the fixture, after the map view has been released.
        // Deleting it here also takes it off the parent's list of children, so it is not deleted
        // twice.
        delete screen;
        // Some tests end with AR still running, such as the one that selects a marker.
        mapView->stopAR();
        mapView.reset();
        // Runs once more after the map view is let go, so that work its release may have queued
        // does not carry over into the next test.
        device_->performDeferredWork();
    }

    static inline std::unique_ptr<qz::EGLHeadlessContext> context_;
    static inline std::shared_ptr<qz::GPUDevice> device_;
    std::shared_ptr<qz::QZMapView> mapView;
    QWidget parent;
    ARSelectionViewController *screen = nullptr;
    RecordingHost host;
};

TEST_F(ARSelectionViewControllerTest, ChoosingTheAreaThenFindingTheTable) {
    const auto &ui = screen->ui();
    EXPECT_EQ(screen->promptText(), ARSelectionViewController::areaPrompt());
    EXPECT_GT(screen->labelContainerBottomConstraint(), 0) << "the panel sits above the tick button";
    // The screen fills its parent but for the margins at the top and bottom.
    EXPECT_EQ(screen->geometry(), QRect(0, 10, 400, 580));

    screen->didSelectPoint();
    ASSERT_TRUE(mapView->arActive());
    EXPECT_EQ(host.started, 1);
    // The target comes from where the camera looks, not from an argument. The tolerance of 1e-3
    // degrees is about 110 m in latitude.
    const qz::LatLon target = mapView->arManager()->targetLatLon();
    EXPECT_NEAR(target.lat(), 51.47, 1e-3);
    EXPECT_NEAR(target.lon(), -0.46, 1e-3);
    EXPECT_TRUE(ui.selectionButton->isHidden());
    EXPECT_TRUE(ui.selectionIndicator->isHidden());
    EXPECT_EQ(screen->promptText(), ARSelectionViewController::surfacePrompt());
    // With the tick button hidden the panel no longer needs the gap it kept above it.
    EXPECT_EQ(screen->labelContainerBottomConstraint(), 0);

    // A camera that does not track says so in the same panel, then the prompt comes back.
    screen->sessionStatusDidChange("Point the camera at the printed marker");
    EXPECT_EQ(screen->promptText(), "Point the camera at the printed marker");
    // An empty status means the camera has nothing to report, and the screen must remember which
    // prompt to go back to.
    screen->sessionStatusDidChange(std::nullopt);
    EXPECT_EQ(screen->promptText(), ARSelectionViewController::surfacePrompt());

    screen->didPlaceMap();
    EXPECT_TRUE(ui.labelContainer->isHidden());
    // A reset after placing has a prompt of its own, different from the one shown when the table
    // was first looked for.
    screen->didResetSession();
    EXPECT_EQ(screen->promptText(), ARSelectionViewController::resetPrompt());

    screen->didCancel();
    EXPECT_FALSE(mapView->arActive());
    EXPECT_EQ(host.ended, 1);
}

TEST_F(ARSelectionViewControllerTest, CancelBeforeChoosingOnlyHandsBack) {
    // The host hears of the end even though no session was started, so it cannot count on a
    // didStartAR before each didEndAR.
    screen->didCancel();
    EXPECT_FALSE(mapView->arActive());
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(host.started, 0);
}

// The marker sheet goes where the dialog said, a PDF unless the name ends in .png, and a line
// under the prompt says so, or says that the place could not be written.
TEST_F(ARSelectionViewControllerTest, SavesTheMarkerSheetWhereAsked) {
    EXPECT_FALSE(screen->ui().markerButton->isHidden());
    QTemporaryDir folder;
    // The name is what the dialog returned, written is the file expected on disk, and start holds
    // its first bytes. For example, "marker" becomes marker.pdf, while "Marker.PNG" is kept as it
    // is because the ending is matched in either case.
    const struct {
        QString name;
        QString written;
        QByteArray start;
    } saves[] = {{"marker.pdf", "marker.pdf", "%PDF-1.4\n"},
                 {"marker", "marker.pdf", "%PDF-1.4\n"},
                 {"Marker.PNG", "Marker.PNG", "\x89PNG\r\n"}};
    for (const auto &save : saves) {
        // The first two saves both write marker.pdf, so the file is removed to keep the second
        // from passing on what the first left behind.
        QFile::remove(folder.filePath(save.written));
        screen->saveMarker(folder.filePath(save.name));
        EXPECT_EQ(screen->promptText(), ARSelectionViewController::areaPrompt() + "\nMarker saved to " +
                                            folder.filePath(save.written));
        QFile file(folder.filePath(save.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << save.name.toStdString();
        EXPECT_EQ(file.read(save.start.size()), save.start) << save.name.toStdString();
    }
    // The temporary folder has no subfolder called missing, so both formats fail to write, and the
    // message must name the full path.
    for (const QString name : {"missing/marker.pdf", "missing/marker.png"}) {
        const QString path = folder.filePath(name);
        screen->saveMarker(path);
        EXPECT_EQ(screen->promptText(),
                  ARSelectionViewController::areaPrompt() + "\nCould not save the marker to " + path);
    }

    // The next prompt replaces the line; once the table is found the button goes.
    screen->didSelectPoint();
    EXPECT_EQ(screen->promptText(), ARSelectionViewController::surfacePrompt());
    EXPECT_FALSE(screen->ui().markerButton->isHidden());
    screen->didPlaceMap();
    EXPECT_TRUE(screen->ui().markerButton->isHidden());
    screen->didResetSession();
    EXPECT_FALSE(screen->ui().markerButton->isHidden());
}

TEST_F(ARSelectionViewControllerTest, TappedAircraftBecomeTheSelection) {
    screen->didSelectPoint();
    // The marker is built directly with an empty model set, because only its identity matters: the
    // selection must be this very pointer.
    auto marker =
        std::make_shared<qz::Marker>(mapView->map(), qz::ModelSet(), "a", qz::LatLon(51.5, -0.4, 3000));
    screen->didSelectMarker(marker);
    EXPECT_EQ(mapView->selectedMarker(), marker);
    // Resetting the session also drops the selection made during it.
    screen->didResetSession();
    EXPECT_EQ(mapView->selectedMarker(), nullptr);
}

} // namespace
} // namespace quorza
