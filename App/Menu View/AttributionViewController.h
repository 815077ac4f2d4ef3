#pragma once

#include <QTextBrowser>
#include <vector>

namespace quorza {

// The menu's "About" page: where the map's imagery, elevation, airports, borders, places, aircraft
// and stars come from, and under which licence each may be used. Links open in the browser.
class AttributionViewController : public QTextBrowser {
    Q_OBJECT

public:
    struct Source {
        QString name;
        // What the program draws from it.
        QString use;
        QString licence;
        QString url;
    };

    explicit AttributionViewController(QWidget *parent = nullptr);

    static std::vector<Source> sources();
    static QString html(const std::vector<Source> &sources);
};

} // namespace quorza
