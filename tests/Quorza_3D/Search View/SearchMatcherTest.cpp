/*
 * Checks the search from the typed term to the text shown in a result. SearchMatcher turns a term
 * into live results from flights and airports, or into place results from placemarks;
 * SearchResultSet merges the two groups, sorts them and words the title; SearchResult marks the
 * matched words in HTML. Relevancy is a distance, so 0 is the best score and sorts first. Expected
 * values depend on the sample flights and airports shared by the tests.
 */
#include "Search View/SearchMatcher.h"
#include "Search View/SearchResultSet.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

namespace quorza {
namespace {

// The two properties of a result that the table compares. The stream operator lets a failed
// comparison print readable rows.
struct Row {
    QString title;
    int relevancy;
    friend bool operator==(const Row &, const Row &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Row &row) {
        return out << row.title.toStdString() << " [" << row.relevancy << "]";
    }
};

// Passes the live results through a result set, so the rows come back in the order the set sorts
// them, not the order in which they were matched.
std::vector<Row> merged(const QString &term, const std::vector<SearchableFlight> &flights) {
    static const auto airports = sampleAirports();
    SearchResultSet set(term);
    set.setLiveResults(SearchMatcher::liveResults(term, flights, *airports));
    std::vector<Row> rows;
    for (const auto &item : set.items())
        rows.push_back({item.title, item.relevancy});
    return rows;
}

TEST(SearchMatcherTest, ScoresAndOrdersTheLiveResults) {
    struct Case {
        QString term;
        std::vector<Row> rows;
    };
    const Row ba117{"BA117 (BAW117 / G-XLEA)", 0};
    // Relevancy is the length of the matched text minus that of the term: "ba" against "BA117"
    // gives 5 - 2 = 3, "LHR" against "LHR-JFK" gives 7 - 3 = 4, and "zurich" against "Zürich
    // Airport" gives 14 - 6 = 8. Where several texts of an object match, the shortest one sets the
    // score, so an exact code gives 0.
    const Case cases[] = {
        // Prefix of the callsign, any case; an identifier result only.
        {"ba", {{"BA117 (BAW117 / G-XLEA)", 3}}},
        {"bAw", {{"BA117 (BAW117 / G-XLEA)", 3}}},
        {"aw1", {}}, // prefix only
        // An exact code beats a prefix: the shortest matching string counts.
        {"BA117", {ba117}},
        // The route and the identifier: the aircraft appears twice.
        {"LHR-JFK", {{"BA117 (BAW117 / G-XLEA)", 0}}},
        // Equal relevancy: alphabetical by the matched text (JFK-LHR before LHR-JFK).
        {"LHR",
         {{"London Heathrow Airport (LHR/EGLL)", 0},
          {"AA100 (AAL100 / N123AA)", 4},
          {"BA117 (BAW117 / G-XLEA)", 4}}},
        // LHR-JFK looks for "LHR-" then "-JFK" after it; JFK-LHR does not match.
        {"LHR-", {{"BA117 (BAW117 / G-XLEA)", 3}}},
        {"-JFK", {{"LH400 (DLH400 / D-ABYA)", 3}, {"BA117 (BAW117 / G-XLEA)", 3}}},
        {"JFK",
         {{"John F Kennedy International Airport (JFK/KJFK)", 0},
          {"LH400 (DLH400 / D-ABYA)", 4},
          {"AA100 (AAL100 / N123AA)", 4},
          {"BA117 (BAW117 / G-XLEA)", 4}}},
        // The airport's name, ignoring diacritics; its IATA code keeps relevancy 0.
        {"zurich", {{"Zürich Airport (ZRH/LSZH)", 8}}},
        {"ZRH", {{"Zürich Airport (ZRH/LSZH)", 0}}},
        // No flight number: the registration titles it.
        {"SWR", {{"HB-JNA (SWR8 / HB-JNA)", 1}}},
        {"lxa", {{"Lhasa Gonggar Airport (LXA)", 0}}},
        {"   ", {}},
        {"😀😀😀", {}},
        {"مطار", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(merged(c.term, sampleFlights()), c.rows) << c.term.toStdString();
}

TEST(SearchMatcherTest, DescriptionsAndPlaces) {
    const auto airports = sampleAirports();
    const auto live = SearchMatcher::liveResults("LX", sampleFlights(), *airports);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].description, "Location unknown");
    EXPECT_EQ(live[0].kind(), SearchResult::Kind::airport);

    const auto flights = SearchMatcher::liveResults("BA1", sampleFlights(), *airports);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].description, "London (LHR) - New York (JFK)");
    // at() throws on an empty list, so a missing result fails the test instead of reading past the
    // end.
    EXPECT_EQ(SearchMatcher::liveResults("SWR", sampleFlights(), *airports).at(0).description,
              "Unknown Route");

    // The three placemarks cover how a title is chosen: from the locality with the country in
    // brackets, or from the third field when there is no locality. The last has neither, and is
    // dropped even though it has a name, a country and a position.
    qz::Placemark zurich{"Zürich", "Zürich", std::nullopt, "Switzerland", qz::LatLon(47.36667, 8.55)};
    qz::Placemark district{"Kreis 1", std::nullopt, "Altstadt", std::nullopt, std::nullopt};
    qz::Placemark nameless{"Somewhere", std::nullopt, std::nullopt, "Nowhere", qz::LatLon(1, 2)};
    // The term doesn't filter places: "Altstadt" stays in the list although "zur" does not occur
    // in it.
    const auto places = SearchMatcher::placeResults("zur", {zurich, district, nameless});
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].title, "Zürich (Switzerland)");
    EXPECT_EQ(places[0].description, "47.36667, 8.55");
    // "Zürich (Switzerland)" has 20 characters and the term 3, which leaves 17.
    EXPECT_EQ(places[0].relevancy, 17);
    EXPECT_EQ(places[1].title, "Altstadt");
    EXPECT_EQ(places[1].description, "Location unknown");
}

TEST(SearchMatcherTest, LongTermsFindNothing) {
    // The term is folded and split once for all the objects, whatever its length.
    const auto airports = sampleAirports();
    // With 20000 flights, any work on the 10000-character term that was repeated for each flight
    // would make this test very slow.
    std::vector<SearchableFlight> many(20000, sampleFlights()[0]);
    EXPECT_TRUE(SearchMatcher::liveResults(QString(10000, QChar(u'é')), many, *airports).empty());
    EXPECT_TRUE(SearchMatcher::liveResults(QString(10000, QLatin1Char('-')), many, *airports).empty());
}

TEST(SearchResultSetTest, MergesTitlesAndCompletes) {
    SearchResultSet set("LHR");
    EXPECT_EQ(set.title(), "0 results for \"LHR\"");
    EXPECT_FALSE(set.isComplete());
    // Relevancy decides the order first, then the matched text. So c leads with 0 although its "z"
    // is last in the alphabet, and b ("a") comes before a ("b") at equal relevancy.
    SearchResult a, b, c;
    a.matchedString = "b", a.relevancy = 1;
    b.matchedString = "a", b.relevancy = 1;
    c.matchedString = "z", c.relevancy = 0;
    set.setLiveResults(std::vector<SearchResult>{a});
    EXPECT_EQ(set.title(), "1 result for \"LHR\"");
    set.setGeocodeResults(std::vector<SearchResult>{b, c});
    EXPECT_TRUE(set.isComplete());
    ASSERT_EQ(set.items().size(), 3u);
    EXPECT_EQ(set.items()[0].matchedString, "z");
    EXPECT_EQ(set.items()[1].matchedString, "a");
    // Removing the place results must also refresh the merged list, which then holds just the live
    // result.
    set.setGeocodeResults(std::nullopt); // the cached list follows
    EXPECT_EQ(set.items().size(), 1u);
    EXPECT_EQ(set.title(), "1 result for \"LHR\"");
}

TEST(SearchResultTest, HighlightsTheFirstOccurrenceOfEachWord) {
    struct Case {
        QString title;
        QStringList searchStrings;
        QString html;
    };
    const QString on = "background-color:#b023ec;";
    const QString light = "font-weight:300;font-size:16px;";
    // Only the first occurrence is marked, so the "BA" inside "(BAW117)" stays plain. The
    // bracketed part has its own lighter style, and a match inside it splits that part into three
    // spans, the middle one carrying both styles. Empty search strings are skipped, and "<" is
    // escaped so that it can't be read as markup.
    const Case cases[] = {
        {"BA117 (BAW117)",
         {"ba"},
         "<span style=\"" + on + "\">BA</span>117 <span style=\"" + light + "\">(BAW117)</span>"},
        {"LHR - JFK",
         {"LHR", "", "jfk"},
         "<span style=\"" + on + "\">LHR</span> - <span style=\"" + on + "\">JFK</span>"},
        {"A (b<c)",
         {"b<"},
         "A <span style=\"" + light + "\">(</span><span style=\"" + light + on +
             "\">b&lt;</span><span style=\"" + light + "\">c)</span>"},
        {"Nothing", {"xyz"}, "Nothing"},
        {"", {"a"}, ""},
    };
    for (const auto &c : cases) {
        SearchResult result;
        result.title = c.title;
        result.searchStrings = c.searchStrings;
        EXPECT_EQ(result.titleAttributedString(), c.html) << c.title.toStdString();
    }
    // A description gets the highlight but not the lighter style for its brackets.
    SearchResult result;
    result.description = "London (LHR)";
    result.searchStrings = {"lhr"};
    EXPECT_EQ(result.descriptionAttributedString(), "London (<span style=\"" + on + "\">LHR</span>)");
}

} // namespace
} // namespace quorza
