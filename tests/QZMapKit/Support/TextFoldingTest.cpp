#include "Support/TextFolding.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(TextFoldingTest, FoldsCaseAndDiacritics) {
    struct Case {
        std::string_view text;
        std::string_view folded;
    };
    const Case cases[] = {
        {"Zürich", "zurich"},
        {"ZÜRICH", "zurich"},
        {"São Paulo", "sao paulo"},
        {"Ålesund", "alesund"},
        {"Ḥalab", "halab"},           // a precomposed letter beyond Latin-1
        {"Zu\xCC\x88rich", "zurich"}, // already decomposed
        {"Москва", "москва"},         // other scripts fold their case
        {"ΑΘΉΝΑ", "αθηνα"},
        {"BAW123", "baw123"},
        {"東京", "東京"},
        {"✈️ LHR", "✈ lhr"}, // the emoji presentation selector is a mark too
        {"", ""},
        {"   ", "   "},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"}, // invalid UTF-8 reads as U+FFFD
    };
    for (const auto &c : cases)
        EXPECT_EQ(foldedForSearch(c.text), c.folded) << c.text;
}

TEST(TextFoldingTest, LongTextFoldsWhole) {
    const std::string text(10000, 'E');
    EXPECT_EQ(foldedForSearch(text), std::string(10000, 'e'));
    std::string accented;
    for (int i = 0; i < 5000; ++i)
        accented += "É";
    EXPECT_EQ(foldedForSearch(accented), std::string(5000, 'e'));
}

} // namespace
} // namespace qz
