/*
 * Builds the HTML of a result's title and description with the searched words on a coloured
 * ground. All four methods end in richText. Those without metrics keep their first answer, so the
 * texts, searchStrings and highlightColor must be set before the first call; a later change would
 * not show. Those with metrics hand out that kept text when the plain text fits, and otherwise
 * build a new one from the shortened text on each call.
 */
#include "Search View/SearchResult.h"

#include <algorithm>
#include <vector>

namespace quorza {

namespace {

// Runs of equal styling, each character escaped once.
QString richText(const QString &text, const QStringList &searchStrings, const QColor &highlightColor,
                 qsizetype lightFrom) {
    // One flag per character, so overlapping words simply merge into one highlight.
    std::vector<bool> highlighted(std::size_t(text.size()), false);
    for (const auto &word : searchStrings) {
        if (word.isEmpty())
            continue;
        // Only the first occurrence of each word is marked.
        const auto start = text.indexOf(word, 0, Qt::CaseInsensitive);
        if (start < 0)
            continue;
        for (auto i = start; i < start + word.size(); ++i)
            highlighted[std::size_t(i)] = true;
    }
    const QString highlightStyle = QStringLiteral("background-color:%1;").arg(highlightColor.name());
    const QString lightStyle = QStringLiteral("font-weight:300;font-size:16px;");
    QString html;
    for (qsizetype start = 0; start < text.size();) {
        const bool light = start >= lightFrom, highlight = highlighted[std::size_t(start)];
        auto end = start + 1;
        // A run ends where either style changes: "Paris (CDG)" with the word "Par" gives "Par",
        // "is " and "(CDG)".
        while (end < text.size() && (end >= lightFrom) == light && highlighted[std::size_t(end)] == highlight)
            ++end;
        // Escaped only after cutting, since escaping lengthens the text and would shift the
        // positions of the flags.
        const QString run = text.mid(start, end - start).toHtmlEscaped();
        const QString style = (light ? lightStyle : QString()) + (highlight ? highlightStyle : QString());
        html += style.isEmpty() ? run : QStringLiteral("<span style=\"%1\">%2</span>").arg(style, run);
        start = end;
    }
    return html;
}

// Without a parenthesis this is the title's length, which no character reaches, so nothing is
// light.
qsizetype lightFrom(const QString &title) {
    const auto parenthesis = title.indexOf(QLatin1Char('('));
    return parenthesis < 0 ? title.size() : parenthesis;
}

} // namespace

const QString &SearchResult::titleAttributedString() const {
    if (!titleAttributedString_)
        titleAttributedString_ = richText(title, searchStrings, highlightColor, lightFrom(title));
    return *titleAttributedString_;
}

const QString &SearchResult::descriptionAttributedString() const {
    if (!descriptionAttributedString_)
        descriptionAttributedString_ =
            richText(description, searchStrings, highlightColor, description.size());
    return *descriptionAttributedString_;
}

QString SearchResult::titleAttributedString(const QFontMetrics &metrics, int width) const {
    if (metrics.horizontalAdvance(title) <= width)
        return titleAttributedString();
    const QString shown = metrics.elidedText(title, Qt::ElideRight, width);
    // The parenthesis may have been cut off with the end of the title, so its position is held to
    // the shortened length.
    return richText(shown, searchStrings, highlightColor, std::min(lightFrom(title), shown.size()));
}

QString SearchResult::descriptionAttributedString(const QFontMetrics &metrics, int width) const {
    if (metrics.horizontalAdvance(description) <= width)
        return descriptionAttributedString();
    const QString shown = metrics.elidedText(description, Qt::ElideRight, width);
    return richText(shown, searchStrings, highlightColor, shown.size());
}

} // namespace quorza
