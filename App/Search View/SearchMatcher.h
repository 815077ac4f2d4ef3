#pragma once

#include "Search View/SearchResult.h"

#include <QString>
#include <vector>

namespace quorza {

class AirportManager;

// Matches the live aircraft, the airport catalogue and the geocoder's places against a search term
// and scores each result.
class SearchMatcher {
public:
    // The on-device results: for each aircraft a route result (every dash-separated word of the term
    // in its route, in order) and an identifier result (its flight number, callsign or registration
    // begins with the term, ignoring case and diacritics), either or both; then the airports whose
    // name or codes begin with the term.
    static std::vector<SearchResult> liveResults(const QString &term,
                                                 const std::vector<SearchableFlight> &flights,
                                                 const AirportManager &airports);
    // One result per placemark that has a locality or sub-locality.
    static std::vector<SearchResult> placeResults(const QString &term,
                                                  const std::vector<qz::Placemark> &placemarks);
};

} // namespace quorza
