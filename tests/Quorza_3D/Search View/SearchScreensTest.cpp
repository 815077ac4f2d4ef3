// Draws the search bar and screen over a stand-in for the map, with sample results, into PNG files
// under the build tree (search-screens/) for a person to look at.

#include "Search View/SearchBar.h"
#include "Search View/SearchViewController.h"
#include "SearchTestSupport.h"
#include "ui_SearchView.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorza {
namespace {

// Deep blue with a lighter band, roughly the globe from afar.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QRadialGradient gradient(rect().center(), width() * 0.6);
        gradient.setColorAt(0, QColor(40, 78, 122));
        gradient.setColorAt(1, QColor(6, 10, 22));
        painter.fillRect(rect(), gradient);
    }
};

// Beyond checking that each image could be saved, this test judges nothing about the drawing. For
// each window size it saves the bar alone, the screen before a search, and the results of two
// terms.
TEST(SearchScreensTest, DrawsTheScreensWithSampleResults) {
    testApplication();
    const QString folder = QStringLiteral(QZ_TEST_OUTPUT "/search-screens");
    QDir().mkpath(folder);
    const auto airports = sampleAirports();

    for (const auto &[name, size] :
         std::vector<std::pair<QString, QSize>>{{"tablet", {1024, 720}}, {"phone", {375, 667}}}) {
        Backdrop map;
        map.resize(size);
        SearchBar bar(&map);
        // A regular window gets a bar 400 wide. A narrower one gets a bar that leaves 10 at each
        // side, so a width of 375 gives 355.
        const bool regular = size.width() >= SearchViewController::REGULAR_WIDTH;
        bar.setGeometry(regular ? 20 : 10, 15, regular ? 400 : size.width() - 20, 50);
        map.show();
        ASSERT_TRUE(map.grab().save(folder + "/" + name + "-bar.png"));

        SearchViewController screen(bar.textField(), *airports,
                                    std::filesystem::path(QZ_APP_RESOURCES) / "places.bin");
        screen.setFlightSource(sampleFlights);
        // The focus event is sent directly, so the edit starts whether or not the window system
        // gives the field the keyboard. The temporary event lives until sendEvent() has returned.
        QApplication::sendEvent(bar.textField(), std::make_unique<QFocusEvent>(QEvent::FocusIn).get());
        screen.moveToParent(&map);
        runUntil([&] { return bar.buttonMode() == SearchBarButtonMode::back; });
        ASSERT_TRUE(map.grab().save(folder + "/" + name + "-help.png"));

        for (const QString term : {"lhr", "zur"}) {
            bar.textField()->setText(term);
            screen.performSearch();
            // The results are complete only when both the live and the place results are in, so
            // the picture is taken after that.
            runUntil([&] { return screen.results().isComplete(); });
            // The Down key goes to the text field, as it would while someone types, and is handled
            // before the picture is taken.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(bar.textField(), &down);
            ASSERT_TRUE(map.grab().save(folder + "/" + name + "-" + term + ".png"));
        }
        // Detaches the screen from the backdrop before the end of the iteration destroys them
        // both.
        screen.moveToParent(nullptr);
    }
}

} // namespace
} // namespace quorza
