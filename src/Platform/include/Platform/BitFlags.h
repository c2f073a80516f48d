#pragma once

#include <type_traits>

namespace holmvik::platform {

// Opt-in set operations for scoped enums whose values are single bits.
template <class E>
struct IsBitFlags : std::false_type {};

template <class E>
concept BitFlags = std::is_enum_v<E> && IsBitFlags<E>::value;

template <BitFlags E>
constexpr E operator|(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

// Whether `set` holds every bit of `flags`.
template <BitFlags E>
constexpr bool has(E set, E flags) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(set) & static_cast<U>(flags)) == static_cast<U>(flags) &&
         static_cast<U>(flags) != 0;
}

// Whether `set` holds any bit of `flags`.
template <BitFlags E>
constexpr bool hasAny(E set, E flags) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(set) & static_cast<U>(flags)) != 0;
}

}  // namespace holmvik::platform
