#pragma once

#include "Airports/Airport.h"
#include "Platform/Location/Placemark.h"
#include "Search View/SearchableFlight.h"

#include <QColor>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

namespace quorza {

// What a result stands for: a live aircraft, an airport of the catalogue or a geocoded place.
using SearchObject = std::variant<SearchableFlight, std::shared_ptr<Airport>, qz::Placemark>;

// One row of the search screen.
struct SearchResult {
    enum class Kind { aircraft, airport, place };

    SearchObject object;
    QString title;
    QString description;
    QColor highlightColor = QColor(176, 35, 236);
    // The text that matched.
    QString matchedString;
    // The words to highlight.
    QStringList searchStrings;
    // Smaller is better: the characters of matchedString beyond the search term.
    int relevancy = 0;

    Kind kind() const { return Kind(object.index()); }

    // Rich text for the cell's labels, made on first use: the words of searchStrings on the
    // highlight colour, and in the title the part from the first "(" in a light face.
    const QString &titleAttributedString() const;
    const QString &descriptionAttributedString() const;
    // The same cut to `width` pixels of `metrics`, ending in an ellipsis, for a row too narrow.
    QString titleAttributedString(const QFontMetrics &metrics, int width) const;
    QString descriptionAttributedString(const QFontMetrics &metrics, int width) const;

private:
    mutable std::optional<QString> titleAttributedString_;
    mutable std::optional<QString> descriptionAttributedString_;
};

} // namespace quorza
