/*
 * Checks the parser from both sides: tables of arguments with the result or message they must
 * give, and the help text fed back into the parser option by option. Parsing returns an optional
 * and, on failure, puts one line of explanation into the error string. The parser only judges and
 * stores values; it starts nothing, so the addresses used here need not exist.
 */
#include "Platform/CommandLine.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace quorza {
namespace {

// Covers each way an argument can fail: value missing, value empty, wrong form, out of range, or
// an option that is unknown. The message has to name what was expected, so each failing case looks
// for a part of it.
TEST(CommandLineTest, ParsesKnownOptionsAndRejectsTheRest) {
    struct Case {
        std::vector<std::string> arguments;
        bool ok;
        bool headless;
        // 3 is the count when --frames is absent; in failing cases the 0 is a filler that is not
        // compared.
        int frames;
        std::string errorPart;
    };
    const Case cases[] = {
        {{}, true, false, 3, ""},
        {{"--headless", "--frames", "5"}, true, true, 5, ""},
        {{"--frames"}, false, false, 0, "needs a number"},
        {{"--frames", "0"}, false, false, 0, "positive whole number"},
        {{"--frames", "12x"}, false, false, 0, "positive whole number"},
        {{"--frames", "99999999999999"}, false, false, 0, "positive whole number"},
        {{"--output"}, false, false, 0, "needs a file name"},
        {{"--output", ""}, false, false, 0, "needs a file name"},
        {{"--tiles-url"}, false, false, 0, "--tiles-url needs a URL"},
        {{"--tiles-url", "tiles.example"}, false, false, 0, "http:// or https://"},
        {{"--feed-url", "feed.example"}, false, false, 0, "http:// or https://"},
        {{"--terrain-url", "ftp://terrain.example"}, false, false, 0, "http:// or https://"},
        {{"--terrain-url", "http://"}, false, false, 0, "http:// or https://"},
        {{"--terrain-key"}, false, false, 0, "--terrain-key needs a key"},
        {{"--location"}, false, false, 0, "--location needs LAT,LON"},
        {{"--location", "91,0"}, false, false, 0, "LAT,LON in degrees"},
        {{"--location", "47.4"}, false, false, 0, "LAT,LON in degrees"},
        {{"--nmea-log"}, false, false, 0, "--nmea-log needs a file name"},
        {{"--ar-camera"}, false, false, 0, "--ar-camera needs a camera"},
        {{"--ar-marker-size", "5"}, false, false, 0, "millimetres from 10 to 2000"},
        {{"--ar-marker-size", "nan"}, false, false, 0, "millimetres from 10 to 2000"},
        {{"--ar-marker-size", "100mm"}, false, false, 0, "millimetres from 10 to 2000"},
        {{"--ar-calibration", ""}, false, false, 0, "--ar-calibration needs a file name"},
        {{"--santa", "sometimes"}, false, false, 0, "--santa needs on, off or auto"},
        {{"--santa", "on"}, true, false, 3, ""},
        {{"--bogus"}, false, false, 0, "unknown argument '--bogus'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::string error;
        auto parsed = CommandLine::parse(c.arguments, error);
        // Stops the test on a mismatch, because the branch below reads through the optional.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(parsed->headless, c.headless);
            EXPECT_EQ(parsed->frames, c.frames);
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            // The message is meant for a single line of output, so it may not bring a line break
            // of its own.
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
}

TEST(CommandLineTest, TakesTileServicesAndTheSnapshotFile) {
    std::string error;
    auto parsed =
        CommandLine::parse({"--tiles-url", "https://tiles.example/v1/", "--terrain-url",
                            "http://127.0.0.1:9000", "--terrain-key", "k3y", "--output", "out/globe.png"},
                           error);
    ASSERT_TRUE(parsed) << error;
    // The trailing slash is dropped: with "/v1/" an appended "/path" would give "/v1//path".
    EXPECT_EQ(parsed->tilesURL, "https://tiles.example/v1") << "the engine appends paths starting with '/'";
    EXPECT_EQ(parsed->terrainURL, "http://127.0.0.1:9000");
    EXPECT_EQ(parsed->terrainKey, "k3y");
    EXPECT_EQ(parsed->output, "out/globe.png");

    auto defaults = CommandLine::parse({}, error);
    ASSERT_TRUE(defaults);
    // Options that were not given stay unset instead of holding a default, so that a caller can
    // still tell them apart and look elsewhere, such as in the settings.
    EXPECT_FALSE(defaults->tilesURL);
    EXPECT_FALSE(defaults->terrainURL);
    EXPECT_FALSE(defaults->terrainKey);
}

// The help is made from the options the parser takes, so that neither lists one the other lacks.
TEST(CommandLineTest, HelpListsEveryOptionTheParserTakesAndTheFiles) {
    const std::string usage = CommandLine::usage();
    // Keyed by the placeholder that follows an option in the help. A new kind of placeholder needs
    // an entry here, or its option is parsed without a value and fails below.
    const std::map<std::string, std::string> sampleValues = {
        {"URL", "https://service.example"}, {"FILE", "globe.png"},   {"N", "2"},   {"KEY", "k3y"},
        {"LAT,LON", "51.5,-0.1"},           {"DEVICE", "simulated"}, {"MM", "100"},
        {"MODE", "on"}};
    std::istringstream lines(usage);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);) {
        // Only lines indented by exactly two spaces before the dashes count as options; headings
        // and continuation lines are skipped.
        if (!line.starts_with("  --"))
            continue;
        std::istringstream words(line);
        std::string option, argument;
        // For an option without a value the second word is simply the start of its description, or
        // empty. It finds no sample, so the option is parsed alone.
        words >> option >> argument;
        listed.push_back(option);
        std::vector<std::string> arguments = {option};
        if (sampleValues.contains(argument))
            arguments.push_back(sampleValues.at(argument));
        std::string error;
        EXPECT_TRUE(CommandLine::parse(arguments, error)) << line << ": " << error;
    }
    // The loop above would also pass on a help text that lists nothing, so the options that must
    // appear are named here.
    for (const char *option : {"--headless", "--output", "--frames", "--tiles-url", "--terrain-url",
                               "--terrain-key", "--feed-url", "--location", "--nmea-log", "--ar-camera",
                               "--ar-marker-size", "--ar-calibration", "--version", "--help"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), option), listed.end()) << option;
    for (const char *file :
         {"settings.json", "crashes/", "analytics.jsonl", "speedUnit", "analyticsEnabled", "ARMarkerSize"})
        EXPECT_NE(usage.find(file), std::string::npos) << file;

    std::string error;
    // The loop tries only the first name on a line, so the short form is parsed separately. Asking
    // for help is a successful parse with a flag set.
    auto shortHelp = CommandLine::parse({"-h"}, error);
    ASSERT_TRUE(shortHelp);
    EXPECT_TRUE(shortHelp->showHelp);
}

} // namespace
} // namespace quorza
