/*
 * Turns a search term into scored results. liveResults prepares the term once, folded for
 * identifiers and split at its dashes for routes, then tries each flight both ways, so one
 * aircraft can give two results, and after them the airports. placeResults compares nothing with
 * the term: it builds a result from each placemark that has a name to show. Relevancy is the
 * length of the matched text less that of the term, so 0 means nothing is left over. Results come
 * out in the order of the input; SearchResultSet sorts them.
 */
#include "Search View/SearchMatcher.h"

#include "Airports/AirportManager.h"
#include "Support/TextFolding.h"

#include <QCoreApplication>
#include <QLocale>

namespace quorza {

namespace {

// matchedString keeps the spelling of the data, not the folded form used to compare.
struct IdentifierMatch {
    QString matchedString;
    int relevancy;
};

// The term, and its folded form made once for every object it is compared with.
struct Term {
    QString text;
    std::string folded;
};

// The best of the strings that begin with the term (the shortest; the first on a tie).
std::optional<IdentifierMatch> bestIdentifierMatch(const Term &term,
                                                   std::initializer_list<const std::string *> strings) {
    std::optional<IdentifierMatch> best;
    for (const auto *string : strings) {
        // A null entry stands for an identifier the object does not have.
        if (!string || !qz::foldedForSearch(*string).starts_with(term.folded))
            continue;
        const QString candidate = QString::fromStdString(*string);
        // Counted on the unfolded strings: the term "BA" against "BA123" gives 5 - 2 = 3. A
        // candidate shorter than the term would count negative and is passed over below.
        const auto relevancy = int(candidate.size() - term.text.size());
        if (relevancy >= 0 && (!best || relevancy < best->relevancy))
            best = IdentifierMatch{candidate, relevancy};
    }
    return best;
}

// An absent text becomes an empty string, so callers have one case to test with isEmpty().
QString nonEmpty(const std::optional<std::string> &text) {
    return text ? QString::fromStdString(*text) : QString();
}

// Empty parts are dropped before joining, so no separator is left hanging: "" and "G-ABCD" give
// "G-ABCD", not " / G-ABCD".
QString joined(const QStringList &parts, const QString &separator) {
    QStringList present;
    for (const auto &part : parts)
        if (!part.isEmpty())
            present << part;
    return present.join(separator);
}

// Fills what both kinds of aircraft result share. The caller still has to set matchedString,
// searchStrings and relevancy. With all three identifiers the title reads like "BA123 (BAW123 /
// G-ABCD)".
SearchResult aircraftResult(const SearchableFlight &flight, const AirportManager &airports) {
    SearchResult result;
    result.object = flight;
    const QString flightNumber = nonEmpty(flight.flightNumber);
    result.title = flightNumber.isEmpty() ? nonEmpty(flight.registration) : flightNumber;
    const QString identifiers =
        joined({nonEmpty(flight.callsign), nonEmpty(flight.registration)}, QStringLiteral(" / "));
    if (!identifiers.isEmpty())
        result.title += QStringLiteral(" (%1)").arg(identifiers);
    result.description = flight.route ? QString::fromStdString(airports.formattedRoute(flight.route))
                                      : QCoreApplication::translate("SearchMatcher", "Unknown Route");
    return result;
}

// Points into the optional itself without copying, so the pointer is good only while the flight or
// airport stays alive and unchanged.
const std::string *present(const std::optional<std::string> &text) {
    return text ? &*text : nullptr;
}

// The words a route must hold, in order. With a dash in the term its ends are looked for with their
// dash: LHR-JFK looks for "LHR-" and "-JFK", so it does not match JFK-LHR.
QStringList routeWords(const QStringList &pieces) {
    QStringList words;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // An empty piece gives no word but still counts as a position: "LHR-" splits into "LHR"
        // and "", so "LHR" is the first of two and gets its dash.
        if (pieces[i].isEmpty())
            continue;
        QString word = pieces[i];
        // A term without a dash stays bare and may match at either end of a route. Middle pieces
        // stay bare too: LHR-DXB-SYD gives "LHR-", "DXB" and "-SYD".
        if (pieces.size() > 1 && i == 0)
            word += QLatin1Char('-');
        if (pieces.size() > 1 && i == pieces.size() - 1)
            word.prepend(QLatin1Char('-'));
        words << word;
    }
    return words;
}

std::optional<SearchResult> routeResult(const QString &term, const QStringList &pieces,
                                        const QStringList &words, const SearchableFlight &flight,
                                        const AirportManager &airports) {
    // There are no words when the term is empty or holds nothing but dashes.
    if (!flight.route || words.isEmpty())
        return std::nullopt;
    const QString route = QString::fromStdString(*flight.route);
    qsizetype previousStart = 0;
    for (const auto &word : words) {
        // Each word is looked for from the start of the route and only the start positions are
        // compared, because neighbouring words share a dash: in "LHR-JFK", "LHR-" starts at 0 and
        // "-JFK" at 3, inside the first word. Searching on from the end of "LHR-" would miss it.
        const auto start = word.size() > route.size() ? -1 : route.indexOf(word, 0, Qt::CaseInsensitive);
        if (start < 0 || start < previousStart)
            return std::nullopt;
        previousStart = start;
    }
    SearchResult result = aircraftResult(flight, airports);
    result.matchedString = route;
    // The pieces go in without the added dashes, so they can be highlighted wherever the title or
    // description spells them.
    result.searchStrings = pieces;
    // The term "LHR" on the route "LHR-JFK" gives 7 - 3 = 4; the full route as the term gives 0.
    result.relevancy = int(route.size() - term.size());
    return result;
}

void setMatch(SearchResult &result, const Term &term, const IdentifierMatch &match) {
    result.matchedString = match.matchedString;
    result.searchStrings = {term.text};
    result.relevancy = match.relevancy;
}

std::optional<SearchResult> identifierResult(const Term &term, const SearchableFlight &flight,
                                             const AirportManager &airports) {
    // The order decides a tie in length: flight number, then callsign, then registration.
    const auto match = bestIdentifierMatch(
        term, {present(flight.flightNumber), present(flight.callsign), present(flight.registration)});
    if (!match)
        return std::nullopt;
    SearchResult result = aircraftResult(flight, airports);
    setMatch(result, term, *match);
    return result;
}

// The airport pointer is dereferenced unchecked, so it must not be null.
std::optional<SearchResult> identifierResult(const Term &term, const std::shared_ptr<Airport> &airport) {
    const auto match =
        bestIdentifierMatch(term, {&airport->name, present(airport->iata), present(airport->icao)});
    if (!match)
        return std::nullopt;
    SearchResult result;
    result.object = airport;
    const QString codes = joined({nonEmpty(airport->iata), nonEmpty(airport->icao)}, QStringLiteral("/"));
    const QString name = QString::fromStdString(airport->name);
    // Name and codes give "Heathrow (LHR/EGLL)"; if one of them is missing, the other stands alone
    // without parentheses.
    if (name.isEmpty())
        result.title = codes;
    else
        result.title = codes.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, codes);
    result.description = joined({nonEmpty(airport->city), nonEmpty(airport->country)}, QStringLiteral(", "));
    if (result.description.isEmpty())
        result.description = QCoreApplication::translate("SearchMatcher", "Location unknown");
    setMatch(result, term, *match);
    return result;
}

} // namespace

std::vector<SearchResult> SearchMatcher::liveResults(const QString &term,
                                                     const std::vector<SearchableFlight> &flights,
                                                     const AirportManager &airports) {
    // Folding the term here, outside the loops, saves doing it again for every flight and airport.
    const Term folded{term, qz::foldedForSearch(term.toStdString())};
    const QStringList pieces = term.split(QLatin1Char('-'));
    const QStringList words = routeWords(pieces);
    std::vector<SearchResult> results;
    for (const auto &flight : flights) {
        // Two separate tests, not alternatives: a flight that matches by route is still tried by
        // identifier.
        if (auto result = routeResult(term, pieces, words, flight, airports))
            results.push_back(std::move(*result));
        if (auto result = identifierResult(folded, flight, airports))
            results.push_back(std::move(*result));
    }
    for (const auto &[code, airport] : airports.airports())
        if (auto result = identifierResult(folded, airport))
            results.push_back(std::move(*result));
    return results;
}

std::vector<SearchResult> SearchMatcher::placeResults(const QString &term,
                                                      const std::vector<qz::Placemark> &placemarks) {
    std::vector<SearchResult> results;
    for (const auto &placemark : placemarks) {
        QString title = nonEmpty(placemark.locality);
        // The sub-locality only stands in when there is no locality.
        if (title.isEmpty())
            title = nonEmpty(placemark.subLocality);
        if (title.isEmpty())
            continue;
        const QString country = nonEmpty(placemark.country);
        if (!country.isEmpty())
            title += QStringLiteral(" (%1)").arg(country);
        SearchResult result;
        result.object = placemark;
        result.title = title;
        // The shortest form that reads back as the same number, so 51.5 is shown as "51.5" without
        // trailing zeros.
        result.description =
            placemark.location
                ? QStringLiteral("%1, %2").arg(
                      QString::number(placemark.location->lat(), 'g', QLocale::FloatingPointShortest),
                      QString::number(placemark.location->lon(), 'g', QLocale::FloatingPointShortest))
                : QCoreApplication::translate("SearchMatcher", "Location unknown");
        // The country counts as matched text: "London (United Kingdom)" for the term "London"
        // scores 23 - 6 = 17, behind an airport or aircraft that fits more closely.
        result.matchedString = title;
        result.searchStrings = {term};
        result.relevancy = int(title.size() - term.size());
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace quorza
