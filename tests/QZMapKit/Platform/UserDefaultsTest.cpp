/*
 * Runs the settings store against real files in a temporary directory. A test fills the file
 * either through a UserDefaults instance or with raw bytes, then opens an instance on that path
 * and reads typed values back. Opening a second instance on the same path shows what reached the
 * disk, because the first one could answer from memory. Reads look at volatile values first, then
 * stored ones, then registered defaults. The path test at the end touches no file and works on the
 * process environment instead.
 */
#include "Platform/UserDefaults.h"

#include "Platform/Net/NetTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace qz {
namespace {

// Reads in binary mode so that damaged bytes compare exactly. A file that can't be opened gives an
// empty string, which does not parse as a JSON object.
std::string contents(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class UserDefaultsTest : public ::testing::Test {
protected:
    test::TemporaryDirectory directory;
    // Must stay below directory, since members are initialised in declaration order and this path
    // is built from it. The parent folder is not created here: tests that write raw bytes create
    // it themselves, while the others rely on the store to do so.
    std::filesystem::path file = directory.path() / "quorza3d" / "settings.json";
};

TEST_F(UserDefaultsTest, ValuesSurviveANewInstanceOverRegisteredDefaults) {
    {
        UserDefaults defaults(file);
        defaults.setBool(true, "kHasBeenBlockedFromRemoteTileFetches");
        // This is 2^53 + 1, the first positive integer a double can't represent. If the store
        // passed integers through a double, it would come back as 9007199254740992.
        defaults.setInteger(9007199254740993, "kNumAppLaunchesSinceFirstReviewRequest");
        defaults.setDouble(2.5, "zoom");
        defaults.setString("knots", "speedUnit");
        defaults.setString("gone", "removed");
        defaults.removeObjectForKey("removed");
        defaults.setVolatileValue(std::string("http://127.0.0.1:1/"), "feedURL");
    }
    // The first instance is gone by now, so every value read below comes from the file or from the
    // registered defaults.
    UserDefaults defaults(file);
    // Defaults only fill gaps: speedUnit stays "knots" because it was stored, while altitudeUnit,
    // never stored, reads "feet".
    defaults.registerDefaults({{"altitudeUnit", std::string("feet")},
                               {"speedUnit", std::string("km/h")},
                               {"kHasShownUserTutorial", false}});
    EXPECT_TRUE(defaults.boolForKey("kHasBeenBlockedFromRemoteTileFetches"));
    EXPECT_EQ(defaults.integerForKey("kNumAppLaunchesSinceFirstReviewRequest"), 9007199254740993);
    EXPECT_EQ(defaults.doubleForKey("zoom"), 2.5);
    EXPECT_EQ(defaults.stringForKey("speedUnit"), "knots");
    EXPECT_EQ(defaults.stringForKey("altitudeUnit"), "feet");
    EXPECT_FALSE(defaults.boolForKey("kHasShownUserTutorial"));
    EXPECT_EQ(defaults.stringForKey("removed"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("feedURL"), std::nullopt);

    // Volatile values win and never reach the file.
    defaults.setVolatileValue(std::string("miles"), "speedUnit");
    EXPECT_EQ(defaults.stringForKey("speedUnit"), "miles");
    // A fresh instance sees only the file, so it still reads "knots" while the first one answers
    // "miles".
    EXPECT_EQ(UserDefaults(file).stringForKey("speedUnit"), "knots");
    // Removing the volatile value uncovers the stored one; it does not delete the setting.
    defaults.removeVolatileValue("speedUnit");
    EXPECT_EQ(defaults.stringForKey("speedUnit"), "knots");
}

TEST_F(UserDefaultsTest, ValuesOfAnotherTypeConvert) {
    UserDefaults defaults(file);
    defaults.setString("true", "text true");
    defaults.setString("12", "text 12");
    defaults.setString("miles", "text word");
    defaults.setInteger(3, "integer 3");
    defaults.setDouble(2.75, "double 2.75");
    defaults.setBool(true, "bool true");
    // One stored value with the result expected from each typed getter. Text converts by its
    // content: "true" is true as a bool but 0 as a number, and "12" gives 12 and true. Doubles
    // lose their fraction as integers, so 2.75 reads 2. A missing key gives false, 0 and 0.0.
    struct Case {
        const char *key;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
    };
    const Case cases[] = {
        {"text true", true, 0, 0.0}, {"text 12", true, 12, 12.0},    {"text word", false, 0, 0.0},
        {"integer 3", true, 3, 3.0}, {"double 2.75", true, 2, 2.75}, {"bool true", true, 1, 1.0},
        {"missing", false, 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolForKey(c.key), c.asBool);
        EXPECT_EQ(defaults.integerForKey(c.key), c.asInteger);
        EXPECT_EQ(defaults.doubleForKey(c.key), c.asDouble);
    }
}

TEST_F(UserDefaultsTest, ACorruptFileReadsAsDefaultsAndIsKeptAside) {
    // Text cut inside its first value, valid JSON that is not an object, and an empty file: none
    // holds a complete setting to keep.
    const std::string cases[] = {"{\"speedUnit\": \"kno", "[1, 2, 3]", ""};
    for (const std::string &garbage : cases) {
        SCOPED_TRACE(garbage);
        std::filesystem::create_directories(file.parent_path());
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before the store opens it.
        std::ofstream(file, std::ios::binary) << garbage;
        UserDefaults defaults(file);
        defaults.registerDefaults({{"speedUnit", std::string("km/h")}});
        EXPECT_EQ(defaults.stringForKey("speedUnit"), "km/h");
        // The folder is reused between cases, so the copy kept aside has to replace the one from
        // the previous case.
        EXPECT_EQ(contents(file.string() + ".corrupt"), garbage);
        defaults.setString("knots", "speedUnit");
        EXPECT_EQ(UserDefaults(file).stringForKey("speedUnit"), "knots");
    }
}

// A file torn by a crash or another writer keeps the settings that come whole before the tear.
TEST_F(UserDefaultsTest, ADamagedFileKeepsTheSettingsBeforeTheDamage) {
    struct Case {
        std::string text;
        // The value expected back: 1 when the setting was recovered from the text, 7 when it fell
        // back to the registered default.
        std::int64_t altitudeUnit;
    };
    // Commas, quotes and braces inside strings or nested values must not be taken for the end of a
    // top-level setting. In the fourth text nothing follows the final 1, so it could be the start
    // of a longer number such as 12; it is not kept and altitudeUnit reads 7.
    const Case cases[] = {
        {R"({"speedUnit": 2, "altitudeUnit": 1, "satelliteTileEndp)", 1},
        {R"({"speedUnit": 2, "x": "a,\"b,", "nested": {"c": [1, 2], "d": 3}, "altitudeUnit": 1, "e": tr)", 1},
        {std::string(R"({"speedUnit": 2, "altitudeUnit": 1})") + "\xff\xfe garbage", 1},
        {R"({"speedUnit": 2, "altitudeUnit": 1)", 7},
        // A number beyond a double's range fails the parse without a position.
        {R"({"speedUnit": 2, "altitudeUnit": 1, "a": 1.5e399999})", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << c.text;
        {
            UserDefaults defaults(file);
            defaults.registerDefaults(
                {{"altitudeUnit", std::int64_t(7)}, {"satelliteTileEndpoint", std::string("-")}});
            EXPECT_EQ(defaults.integerForKey("speedUnit"), 2);
            EXPECT_EQ(defaults.integerForKey("altitudeUnit"), c.altitudeUnit);
            EXPECT_EQ(defaults.stringForKey("satelliteTileEndpoint"), "-");
            EXPECT_EQ(contents(file.string() + ".corrupt"), c.text);
        }
        // The kept settings are on disk again, whole.
        EXPECT_EQ(UserDefaults(file).integerForKey("speedUnit"), 2);
        // With exceptions turned off, a failed parse returns a discarded value, for which
        // is_object() is false.
        EXPECT_TRUE(nlohmann::json::parse(contents(file), nullptr, false).is_object());
        // Clears the settings and the copy kept aside, so the next case can't pass on leftovers.
        std::filesystem::remove_all(file.parent_path());
    }
}

TEST_F(UserDefaultsTest, StoredValuesOfTheWrongTypeReadAsDefaults) {
    // Well-formed JSON whose values mostly don't fit the type asked for below; altitudeUnit is the
    // one that does.
    const std::string text = R"({"speedUnit": [1], "zoom": "far", "tutorial": {"a": 1}, "blocked": "perhaps",
                                 "launches": null, "altitudeUnit": 1})";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    UserDefaults defaults(file);
    defaults.registerDefaults({{"speedUnit", std::int64_t(2)},
                               {"zoom", 1.5},
                               {"tutorial", true},
                               {"blocked", true},
                               {"launches", std::string("4")}});
    EXPECT_EQ(defaults.integerForKey("speedUnit"), 2);
    EXPECT_EQ(defaults.doubleForKey("zoom"), 1.5);
    EXPECT_TRUE(defaults.boolForKey("tutorial"));
    EXPECT_TRUE(defaults.boolForKey("blocked"));
    // The stored null is passed over and the registered string "4" is converted, so defaults go
    // through the same conversion as stored values.
    EXPECT_EQ(defaults.integerForKey("launches"), 4);
    // The type asked for decides whether a stored value is usable: "far" is skipped as a double
    // but returned as text.
    EXPECT_EQ(defaults.stringForKey("zoom"), "far");
    EXPECT_EQ(defaults.integerForKey("altitudeUnit"), 1);
    // Nothing is dropped from the file: a later version may read those values.
    defaults.setInteger(2, "altitudeUnit");
    // Setting one key rewrites the file, and the unusable array and object must come through that
    // rewrite unchanged.
    const auto stored = nlohmann::json::parse(contents(file));
    EXPECT_EQ(stored["speedUnit"], nlohmann::json::array({1}));
    EXPECT_EQ(stored["tutorial"]["a"], 1);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".corrupt"));
}

// A reader must always find a whole file, however often it is rewritten.
TEST_F(UserDefaultsTest, WritesReplaceTheFileWhole) {
    UserDefaults defaults(file);
    // Creates the file before the reader starts, since a missing file would count as a partial
    // read. The padding also makes each write long enough for an in-place rewrite to be caught
    // half done.
    defaults.setString(std::string(4096, 'a'), "padding");
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; i < 60; ++i)
            defaults.setInteger(i, "counter");
        writing = false;
    });
    int partialReads = 0;
    // Reads until the writer clears the flag; the cap bounds the loop.
    for (int reads = 0; writing && reads < 100000; ++reads) {
        if (!nlohmann::json::parse(contents(file), nullptr, false).is_object())
            ++partialReads;
    }
    // Once joined, all 60 writes are finished, so the counter must hold the last one, 59.
    writer.join();
    EXPECT_EQ(partialReads, 0);
    EXPECT_EQ(UserDefaults(file).integerForKey("counter"), 59);
    // No temporary file from the rewrites may be left beside the settings.
    for (const auto &entry : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "settings.json");
}

TEST(UserDefaultsPathTest, StandardFileFollowsTheConfigHome) {
    // The text is copied because setenv may invalidate the pointer returned by getenv. The pointer
    // itself is kept only to tell an unset variable from one set to an empty string.
    const char *previous = std::getenv("XDG_CONFIG_HOME");
    std::string saved = previous ? previous : "";
    const char *home = std::getenv("HOME");
    struct Case {
        const char *configHome;
        std::filesystem::path expected;
    };
    // An absolute config home is used as given; a relative one is ignored in favour of .config
    // under HOME.
    const Case cases[] = {
        {"/tmp/qz-config", "/tmp/qz-config/quorza3d/settings.json"},
        {"relative/is/ignored", std::filesystem::path(home ? home : "") / ".config/quorza3d/settings.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.configHome);
        setenv("XDG_CONFIG_HOME", c.configHome, 1);
        EXPECT_EQ(UserDefaults::standardFilePath("quorza3d"), c.expected);
    }
    // Puts the environment back for tests that run later in this process. A failed EXPECT_EQ does
    // not leave the function, so this is still reached.
    if (previous)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace qz
