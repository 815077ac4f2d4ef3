#pragma once

#include <type_traits>

namespace qz {

// Enumerations whose values are bits that combine: `a | b` and `a & b` (whether they share a bit).
template <typename E>
struct IsARFlagSet : std::false_type {};

template <typename E>
requires IsARFlagSet<E>::value constexpr E operator|(E a, E b) {
    using Bits = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<Bits>(a) | static_cast<Bits>(b));
}

template <typename E>
requires IsARFlagSet<E>::value constexpr bool operator&(E a, E b) {
    using Bits = std::underlying_type_t<E>;
    return (static_cast<Bits>(a) & static_cast<Bits>(b)) != 0;
}

} // namespace qz
