/*
 * Checks how flight times become a status, from the raw JSON to the colour shown. StatusData picks
 * the typed members out of the metadata, the departure and arrival functions build a status from
 * them, and flightStatus() does the comparison with the schedule. Times go in as plain seconds and
 * are turned back into seconds for the checks.
 */
#include "FlightStatusManager.h"

#include <gtest/gtest.h>

namespace quorza {
namespace {

using D = FlightStatusDesignation;

double seconds(FlightTime time) {
    return time.time_since_epoch().count();
}

TEST(FlightStatusManagerTest, ClassifiesAgainstTheScheduleWithFifteenMinutesEitherSide) {
    const double TEN = 36000; // 10:00 on the first day
    struct Case {
        const char *name;
        std::optional<double> estimated, actual;
        bool cancelled;
        D status;
        double best;
    };
    // The best time is the actual one, else the estimated, else the scheduled, and that time is
    // compared with the schedule. The limit of 900 seconds itself still counts as on time: 36900
    // is on time, 36901 is late.
    const Case cases[] = {
        {"scheduled only", std::nullopt, std::nullopt, false, D::onTime, TEN},
        {"actual 10:15:00 is on time", std::nullopt, TEN + 900, false, D::onTime, TEN + 900},
        {"actual 10:15:01 is late", std::nullopt, TEN + 901, false, D::late, TEN + 901},
        {"actual 09:45:00 is on time", std::nullopt, TEN - 900, false, D::onTime, TEN - 900},
        {"actual 09:44:59 is early", std::nullopt, TEN - 901, false, D::early, TEN - 901},
        {"estimated late", TEN + 3600, std::nullopt, false, D::late, TEN + 3600},
        {"estimated early", TEN - 1000, std::nullopt, false, D::early, TEN - 1000},
        {"actual decides over estimated", TEN + 3600, TEN + 300, false, D::onTime, TEN + 300},
        {"cancelled wins over times", TEN, TEN, true, D::cancelled, TEN},
    };
    for (const auto &c : cases) {
        auto status = FlightStatusManager::flightStatus(TEN, c.estimated, c.actual, c.cancelled);
        EXPECT_EQ(status.status, c.status) << c.name;
        EXPECT_EQ(seconds(status.bestTime), c.best) << c.name;
        EXPECT_EQ(seconds(status.scheduledTime), TEN) << c.name;
        // An estimate stays in the result even when the actual time has decided the status.
        EXPECT_EQ(status.estimatedTime.has_value(), c.estimated.has_value()) << c.name;
        EXPECT_EQ(status.actualTime.has_value(), c.actual.has_value()) << c.name;
        EXPECT_EQ(status.cancelled, c.cancelled) << c.name;
    }
}

TEST(FlightStatusManagerTest, ReadsStatusDataMembersOnlyOfTheirOwnType) {
    auto metadata = nlohmann::json::parse(R"({"statusData":{
        "depSchdUTC":"36000", "depEstUTC":36100,
        "arrSchdUTC":50000, "arrEstUTC":null, "arrActUTC":51000.5,
        "depOffset":3600, "arrOffset":-18000.5, "departureApt":"LHR", "arrivalApt":7}})");
    auto data = StatusData::fromMetadata(metadata);
    EXPECT_FALSE(data.depSchdUTC) << "a number sent as a string is absent";
    // Without a scheduled time there is nothing to compare with, so the estimate of 36100 alone
    // gives no departure status.
    EXPECT_FALSE(FlightStatusManager::departureStatus(data));
    EXPECT_EQ(data.depEstUTC, 36100);
    EXPECT_FALSE(data.arrEstUTC);
    EXPECT_EQ(data.depOffset, 3600);
    EXPECT_FALSE(data.arrOffset) << "offsets are integers";
    EXPECT_EQ(data.departureApt, "LHR");
    EXPECT_FALSE(data.arrivalApt);
    auto arrival = FlightStatusManager::arrivalStatus(data);
    ASSERT_TRUE(arrival);
    // The estimate is null, so the actual time decides: 51000.5 - 50000 = 1000.5 seconds, over the
    // 900 allowed.
    EXPECT_EQ(arrival->status, D::late);

    // An array in place of statusData, or of the whole metadata, reads as no data instead of
    // throwing.
    EXPECT_FALSE(StatusData::fromMetadata(nlohmann::json::parse(R"({"statusData":[1]})")).arrSchdUTC);
    EXPECT_FALSE(StatusData::fromMetadata(nlohmann::json::parse("[]")).arrSchdUTC);
}

TEST(FlightStatusManagerTest, EarlyAndOnTimeAreGreenLateAndCancelledRed) {
    // Four statuses share two colours, so the colour alone can't tell early from on time, or late
    // from cancelled.
    const qz::Color green(60 / 255.0, 223 / 255.0, 126 / 255.0, 1),
        red(203 / 255.0, 37 / 255.0, 41 / 255.0, 1);
    EXPECT_EQ(color(D::early), green);
    EXPECT_EQ(color(D::onTime), green);
    EXPECT_EQ(color(D::late), red);
    EXPECT_EQ(color(D::cancelled), red);
}

} // namespace
} // namespace quorza
