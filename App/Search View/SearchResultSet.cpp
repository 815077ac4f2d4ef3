/*
 * Merges the lists of one search into a single sorted one. Each setter drops the merged list and
 * items() rebuilds it when next asked, so a reference from items() must not be kept across a
 * setter.
 */
#include "Search View/SearchResultSet.h"

#include <QCoreApplication>
#include <algorithm>

namespace quorza {

void SearchResultSet::setLiveResults(Results results) {
    liveResults_ = std::move(results);
    items_.reset();
}

void SearchResultSet::setHistoricResults(Results results) {
    historicResults_ = std::move(results);
    items_.reset();
}

void SearchResultSet::setGeocodeResults(Results results) {
    geocodeResults_ = std::move(results);
    items_.reset();
}

const std::vector<SearchResult> &SearchResultSet::items() const {
    if (!items_) {
        items_.emplace();
        // An absent list adds nothing, so the others can be shown before it arrives.
        for (const auto *list : {&liveResults_, &historicResults_, &geocodeResults_})
            if (*list)
                items_->insert(items_->end(), (*list)->begin(), (*list)->end());
        // Being stable, the sort leaves full ties in the order of the lists above: live, historic,
        // geocoded.
        std::stable_sort(items_->begin(), items_->end(), [](const SearchResult &a, const SearchResult &b) {
            return a.relevancy != b.relevancy ? a.relevancy < b.relevancy : a.matchedString < b.matchedString;
        });
    }
    return *items_;
}

QString SearchResultSet::title() const {
    std::size_t count = 0;
    // Counted from the lists themselves, which spares a merge.
    for (const auto *list : {&liveResults_, &historicResults_, &geocodeResults_})
        count += *list ? (*list)->size() : 0;
    const QString noun = count == 1 ? QCoreApplication::translate("SearchResultSet", "result")
                                    : QCoreApplication::translate("SearchResultSet", "results");
    // The texts go in with one call, so a "%1" typed into the search term is not taken for a
    // placeholder.
    return QStringLiteral("%1 %2 %3 \"%4\"")
        .arg(count)
        .arg(noun, QCoreApplication::translate("SearchResultSet", "for"), searchTerm_);
}

} // namespace quorza
