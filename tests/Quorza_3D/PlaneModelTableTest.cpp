/*
 * Checks the table that turns a service's model code into a model set, its turning attachments and
 * whether its pitch is locked. One test goes through the codes, the other through the details of
 * rotors and propellers.
 */
#include "PlaneModelTable.h"

#include <gtest/gtest.h>

namespace quorza {
namespace {

TEST(PlaneModelTableTest, ModelCodesSelectTheirSetsAndUnknownCodesA737) {
    struct Case {
        std::int64_t code;
        std::string_view prefix;
        std::size_t attachments;
        bool pitchLocked;
    };
    // The last three codes have no entry of their own, on either side of the known range, and get
    // the same set as code 3.
    const Case cases[] = {
        {1, "A330-200", 0, false}, {2, "A380", 0, false},      {3, "B737-800", 0, false},
        {4, "Q400", 2, false},     {5, "G650", 0, false},      {6, "C172", 1, false},
        {7, "AW139", 2, true},     {8, "B747-8", 0, false},    {9, "B787-9", 0, false},
        {0, "B737-800", 0, false}, {12, "B737-800", 0, false}, {-1, "B737-800", 0, false},
    };
    for (const auto &c : cases) {
        const PlaneModelKind &kind = PlaneModelTable::kindForCode(c.code);
        EXPECT_EQ(kind.prefix, c.prefix) << c.code;
        EXPECT_EQ(kind.attachments.size(), c.attachments) << c.code;
        EXPECT_EQ(kind.pitchLocked, c.pitchLocked) << c.code;
    }
}

TEST(PlaneModelTableTest, RotorsTurnOnThreeLevelsAndPropellersOnTheFinestOnly) {
    for (const auto &rotor : PlaneModelTable::kindForCode(7).attachments) {
        // Levels count from 0, the finest, so a last level of 2 means three levels.
        EXPECT_EQ(rotor.lastLevel, 2);
        EXPECT_FALSE(rotor.rotationSpeed);
    }
    const auto propellers = PlaneModelTable::kindForCode(4).attachments;
    // The two propellers sit at mirrored places left and right of the middle.
    EXPECT_EQ(propellers[0].position.x, -propellers[1].position.x);
    EXPECT_EQ(propellers[0].rotationSpeed, 25.0f);
    EXPECT_EQ(PlaneModelTable::kindForCode(6).attachments[0].lastLevel, 0);
    // The main rotor lies flat: a quarter turn about x takes the disc's normal (+z) to up... or down.
    const qz::Vector3 normal = PlaneModelTable::kindForCode(7).attachments[0].rotation.rotate({0, 0, 1});
    EXPECT_NEAR(std::abs(normal.y), 1, 1e-12);
}

} // namespace
} // namespace quorza
