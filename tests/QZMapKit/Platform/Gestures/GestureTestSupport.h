#pragma once

#include "Platform/Gestures/GestureRecognizer.h"

#include <vector>

namespace qz::test {

using Touches = std::vector<GestureTouch>;
using State = GestureRecognizerState;

// Records the states a recogniser's action is called with.
struct ActionLog {
    std::vector<State> states;

    GestureRecognizer::Action action() {
        return [this](GestureRecognizer &recognizer) {
            states.push_back(recognizer.state());
        };
    }
};

// Two fingers moved together, as one touch event per step.
inline Touches twoFingers(Vector2 first, Vector2 second) {
    return {{1, first}, {2, second}};
}

} // namespace qz::test
