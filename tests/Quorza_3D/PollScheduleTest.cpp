/*
 * Drives a PollSchedule with chosen server times and compares what each tick returns: a full poll,
 * a delta poll or nothing. The schedule carries its state from one tick to the next, so the order
 * of ticks within a case matters, and each case starts with a fresh schedule.
 */
#include "PollSchedule.h"

#include <gtest/gtest.h>

namespace quorza {
namespace {

using Kind = PollSchedule::Kind;

// Each case is a run of ticks at the given server times and the poll each one starts.
TEST(PollScheduleTest, PollsEveryTenSecondsAndFullyAtMostOnceAMinute) {
    struct Tick {
        double now;
        std::optional<Kind> poll;
    };
    struct Case {
        const char *name;
        std::vector<Tick> ticks;
    };
    constexpr double T = 1'800'000'000;
    // The ten-second limit is exclusive: a tick at exactly +10 starts nothing, one at +10.01 does.
    // With polls 11 s apart, the one at +55 is still within a minute of the last full poll and is
    // a delta, while +66 is past it and is full. After the clock goes back, the time of the new
    // full poll counts, so the tick 11 s later is a delta.
    const Case cases[] = {
        {"the very first tick polls the whole world", {{T, Kind::full}}},
        {"ticks 9.9 s apart never poll; the first after 10 s does",
         {{T, Kind::full}, {T + 9.9, std::nullopt}, {T + 10, std::nullopt}, {T + 10.01, Kind::delta}}},
        {"every sixth poll is full",
         {{T, Kind::full},
          {T + 11, Kind::delta},
          {T + 22, Kind::delta},
          {T + 33, Kind::delta},
          {T + 44, Kind::delta},
          {T + 55, Kind::delta},
          {T + 66, Kind::full},
          {T + 77, Kind::delta}}},
        {"after a long pause the next poll is full", {{T, Kind::full}, {T + 3600, Kind::full}}},
        {"a clock set back an hour keeps polling, fully",
         {{T, Kind::full}, {T - 3600, Kind::full}, {T - 3589, Kind::delta}}},
    };
    for (const auto &c : cases) {
        PollSchedule schedule;
        for (const auto &tick : c.ticks)
            EXPECT_EQ(schedule.tick(tick.now), tick.poll) << c.name << " at +" << tick.now - T;
    }
}

TEST(PollScheduleTest, RecordsWhenEachKindLastStarted) {
    PollSchedule schedule;
    EXPECT_EQ(schedule.lastPollTS(), 0);
    schedule.tick(100);
    // This poll is a delta, so it moves the last poll time to 111 and leaves the full poll time at
    // 100.
    schedule.tick(111);
    EXPECT_EQ(schedule.lastFullPollUpdateTS(), 100);
    EXPECT_EQ(schedule.lastPollTS(), 111);
}

} // namespace
} // namespace quorza
