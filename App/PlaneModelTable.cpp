/*
 * Holds the fixed list of aircraft kinds with the placing of their rotors and propellers, and maps
 * the service's model codes to them. A code goes through KIND_OF_CODE to an index into KINDS, and
 * codes out of range get a default kind.
 */
#include "PlaneModelTable.h"

#include "Math/Constants.h"
#include "Math/Vector4.h"

#include <array>

namespace quorza {

namespace {

qz::Quaternion quarterTurnAbout(double x, double y, double z) {
    return qz::Quaternion::fromAxisAngle(qz::Vector4(x, y, z, 90 * qz::DEG2RAD));
}

constexpr qz::Quaternion NO_ROTATION(0, 0, 0, 1);
constexpr float PROPELLER_SPEED = 25;

const std::array<PlaneAttachmentSpec, 2> ROTORS{{
    {{0, 0, 0.5, 0.5}, {0, 3.35, 0}, {13.8, 13.8, 1}, quarterTurnAbout(1, 0, 0), std::nullopt, 2},
    {{0.5, 0, 0.5, 0.5}, {-0.58, 2.2, 8.5}, {2.7, 2.7, 1}, quarterTurnAbout(0, 1, 0), std::nullopt, 2},
}};
const std::array<PlaneAttachmentSpec, 2> TWIN_PROPELLERS{{
    {{0, 0.5, 0.5, 0.5}, {-4.4, 1, -6.5}, {4.1, 4.1, 1}, NO_ROTATION, PROPELLER_SPEED, 0},
    {{0, 0.5, 0.5, 0.5}, {4.4, 1, -6.5}, {4.1, 4.1, 1}, NO_ROTATION, PROPELLER_SPEED, 0},
}};
const std::array<PlaneAttachmentSpec, 1> PROPELLER{{
    {{0.5, 0.5, 0.5, 0.5}, {0, -0.4, -4.85}, {1.91, 1.91, 1}, NO_ROTATION, std::nullopt, 0},
}};

// In the order the sets are built; the codes are fixed by the service.
const std::array<PlaneModelKind, 9> KINDS{{
    {"AW139", ROTORS, true},
    {"A330-200", {}},
    {"A380", {}},
    {"B737-800", {}},
    {"B747-8", {}},
    {"B787-9", {}},
    {"Q400", TWIN_PROPELLERS},
    {"C172", PROPELLER},
    {"G650", {}},
}};

// These must equal the positions in KINDS: moving an entry there means changing its number here,
// or codes pick the wrong kind.
constexpr std::size_t AW139 = 0, A330 = 1, A380 = 2, B737 = 3, B747 = 4, B787 = 5, Q400 = 6, C172 = 7,
                      G650 = 8;
// Index into KINDS of each code from 1 to 9.
constexpr std::array<std::size_t, 9> KIND_OF_CODE{A330, A380, B737, Q400, G650, C172, AW139, B747, B787};

} // namespace

std::span<const PlaneModelKind> PlaneModelTable::kinds() {
    return KINDS;
}

const PlaneModelKind &PlaneModelTable::kindForCode(std::int64_t code) {
    // Tested before the subtraction and the cast, so that 0, negative and too large codes never
    // index the array; they get the same kind as code 3. Code 7 reads KIND_OF_CODE[6], which is 0,
    // the first entry of KINDS.
    if (code < 1 || code > std::int64_t(KIND_OF_CODE.size()))
        return KINDS[B737];
    return KINDS[KIND_OF_CODE[std::size_t(code - 1)]];
}

} // namespace quorza
