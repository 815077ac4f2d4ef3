#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qz {

// A made-up logo for an airline code: the code in white block letters on a colour of its own.
// No real logos exist in our data; this gives the logo view something true to show.
class AirlineLogo {
public:
    static constexpr int HEIGHT = 70;

    // The airline's colour, red, green and blue: dark and saturated, so that white letters read on
    // it. The program's airline colour table is made from it, so tails and logos match.
    static std::array<std::uint8_t, 3> colour(std::string_view code);

    // A PNG HEIGHT pixels high; none unless the code is 2 to 4 letters or digits.
    static std::optional<std::vector<std::uint8_t>> png(std::string_view code);
};

} // namespace qz
