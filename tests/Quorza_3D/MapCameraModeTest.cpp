/*
 * Checks the two functions that steer the map screen. nextCameraMode() takes the present mode, an
 * event and whether an aircraft is selected, and gives the next mode; MapScreenState::make()
 * derives what is visible and enabled from mode, selection, camera height and tilt. Both are
 * called with plain values here, so no map or window is needed.
 */
#include "MapCameraMode.h"

#include "Math/Constants.h"

#include <gtest/gtest.h>

namespace quorza {
namespace {

using Mode = MapCameraMode;
using Event = MapScreenEvent;

TEST(MapCameraModeTest, ModesChangeOnlyAsTheTableSays) {
    struct Case {
        Mode from;
        Event event;
        bool hasSelectedAircraft;
        Mode to;
    };
    // The follow button toggles between orbit and tracking but needs a selection to start, and
    // selecting an aircraft doesn't start tracking by itself. AR ignores both escape and a cleared
    // selection, while choosing the AR area ends when the selection is cleared.
    const Case cases[] = {
        {Mode::orbit, Event::followButton, true, Mode::tracking},
        {Mode::orbit, Event::followButton, false, Mode::orbit},
        {Mode::tracking, Event::followButton, true, Mode::orbit},
        {Mode::tracking, Event::aircraftSelected, true, Mode::tracking},
        {Mode::orbit, Event::aircraftSelected, true, Mode::orbit},
        {Mode::tracking, Event::selectionCleared, false, Mode::orbit},
        {Mode::ARPointSelection, Event::selectionCleared, false, Mode::orbit},
        {Mode::AR, Event::selectionCleared, false, Mode::AR},
        {Mode::tracking, Event::escape, true, Mode::orbit},
        {Mode::orbit, Event::escape, true, Mode::orbit},
        {Mode::AR, Event::escape, false, Mode::AR},
        {Mode::ARPointSelection, Event::followButton, true, Mode::ARPointSelection},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextCameraMode(c.from, c.event, c.hasSelectedAircraft), c.to)
            << "from " << static_cast<int>(c.from) << " on " << static_cast<int>(c.event);
}

TEST(MapCameraModeTest, ButtonsFollowTheSelectionHeightAndTilt) {
    // The height limit for the view switch and the borders. Exactly at it the switch is on and the
    // borders still show; 1.01 times it turns the switch off, and 0.99 times it hides the borders.
    constexpr double NEAR = 0.1 * qz::EARTH_RADIUS;
    // Nothing selected, low and flat: the full chrome, the view switch on, borders left out.
    auto low = MapScreenState::make(Mode::orbit, false, NEAR, 0.5);
    EXPECT_TRUE(low.viewEnabled);
    EXPECT_TRUE(low.chromeVisible);
    EXPECT_FALSE(low.followVisible);
    EXPECT_FALSE(low.bordersHidden);
    EXPECT_EQ(low.dimension, MapCameraDimension::twoD);

    auto high = MapScreenState::make(Mode::orbit, false, NEAR * 1.01, -1);
    EXPECT_FALSE(high.viewEnabled);
    // A tilt of -1 already counts as 3D while 0.5 above is still 2D, so negative tilts count too.
    EXPECT_EQ(high.dimension, MapCameraDimension::threeD);
    EXPECT_TRUE(MapScreenState::make(Mode::orbit, false, NEAR * 0.99, 0).bordersHidden);

    // A selection hides the chrome, shows follow and focus and turns the view switch off.
    auto selected = MapScreenState::make(Mode::orbit, true, NEAR / 2, 30);
    // NEAR / 2 is below the height limit, so it isn't the height that turns the switch off.
    EXPECT_FALSE(selected.viewEnabled);
    EXPECT_FALSE(selected.chromeVisible);
    EXPECT_TRUE(selected.followVisible);
    EXPECT_TRUE(selected.focusVisible && selected.focusEnabled);
    // While tracking, the focus button is disabled even though an aircraft is selected.
    EXPECT_FALSE(MapScreenState::make(Mode::tracking, true, NEAR, 30).focusEnabled);

    auto augmented = MapScreenState::make(Mode::AR, true, NEAR, 30);
    EXPECT_FALSE(augmented.followVisible || augmented.focusVisible || augmented.chromeVisible ||
                 augmented.arButtonVisible);
    // Choosing the area leaves only the globe and the selection screen.
    auto choosing = MapScreenState::make(Mode::ARPointSelection, false, NEAR, 0);
    EXPECT_FALSE(choosing.chromeVisible || choosing.arButtonVisible);
    // The same height, tilt and empty selection as in the call before, so it is the mode that
    // hides the AR button there.
    EXPECT_TRUE(MapScreenState::make(Mode::orbit, false, NEAR, 0).arButtonVisible);
    EXPECT_FALSE(selected.arButtonVisible);
}

} // namespace
} // namespace quorza
