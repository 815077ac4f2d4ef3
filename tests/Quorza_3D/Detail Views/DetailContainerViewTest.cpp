/*
 * Drives the container through its life in a real window: content is set while it is hidden, it
 * slides in, follows a resize, swaps its content and slides out. Each slide is awaited through
 * shownChanged before the geometry is read.
 */
#include "Detail Views/DetailContainerView.h"

#include "Detail Views/DetailViewController.h"
#include "QtTestApplication.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace quorza {
namespace {

TEST(DetailContainerViewTest, SlidesInAndOutAndKeepsItsPlaceWhenTheWindowResizes) {
    ensureQtApplication();
    QWidget window;
    window.resize(1000, 700);
    auto *container = new DetailContainerView(&window);
    window.show();
    auto *content = new DetailViewController;
    content->setMinimumHeight(200);
    container->setContent(content);
    EXPECT_FALSE(container->isVisible());

    container->setShown(true);
    ASSERT_TRUE(waitForSignal(container, &DetailContainerView::shownChanged));
    EXPECT_TRUE(container->isVisible());
    // Centred and 20 above the bottom edge: in a window 1000 wide the left edge is (1000 - 440) /
    // 2 = 280.
    EXPECT_EQ(container->geometry(), QRect(280, 700 - 20 - container->height(), 440, container->height()));
    EXPECT_GE(container->height(), 200);

    // Asking again for what is already so starts nothing.
    container->setShown(true);
    EXPECT_EQ(container->geometry(), container->shownGeometry());

    window.resize(400, 600);
    QApplication::processEvents();
    // Too narrow for 440, so the width becomes 400 - 2 * 20 = 360.
    EXPECT_EQ(container->geometry(), QRect(20, 600 - 20 - container->height(), 360, container->height()));

    // A new content replaces the old one, which goes.
    QPointer<DetailViewController> old = content;
    container->setContent(new DetailViewController);
    // No event loop runs here to carry out a deferred deletion, so it is delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    container->setShown(false);
    ASSERT_TRUE(waitForSignal(container, &DetailContainerView::shownChanged));
    EXPECT_FALSE(container->isVisible());
    EXPECT_GE(container->geometry().top(), 600);
}

} // namespace
} // namespace quorza
