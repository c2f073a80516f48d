#pragma once

#include <memory>

namespace holmvik {

// Owns what a C library hands out, released with that library's own function.
template <class T, auto Free>
struct CFree {
  void operator()(T* value) const { Free(value); }
};
template <class T, auto Free>
using COwned = std::unique_ptr<T, CFree<T, Free>>;

}  // namespace holmvik
