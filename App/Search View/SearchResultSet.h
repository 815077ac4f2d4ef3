#pragma once

#include "Search View/SearchResult.h"

#include <optional>
#include <vector>

namespace quorza {

// The results of one search term: the on-device list (aircraft and airports), the historic list
// (nothing fills it yet) and the geocoder's places, each absent until it has arrived.
class SearchResultSet {
public:
    using Results = std::optional<std::vector<SearchResult>>;

    explicit SearchResultSet(QString searchTerm = {}) : searchTerm_(std::move(searchTerm)) {}

    const QString &searchTerm() const { return searchTerm_; }
    const Results &liveResults() const { return liveResults_; }
    const Results &historicResults() const { return historicResults_; }
    const Results &geocodeResults() const { return geocodeResults_; }
    void setLiveResults(Results results);
    void setHistoricResults(Results results);
    void setGeocodeResults(Results results);

    // The three lists merged, by relevancy and then by matched text; kept until a list changes.
    const std::vector<SearchResult> &items() const;
    // Both the on-device and the geocoder's answers are in.
    bool isComplete() const { return liveResults_ && geocodeResults_; }
    // "3 results for "LHR"".
    QString title() const;

private:
    QString searchTerm_;
    Results liveResults_;
    Results historicResults_;
    Results geocodeResults_;
    mutable std::optional<std::vector<SearchResult>> items_;
};

} // namespace quorza
