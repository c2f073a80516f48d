/*
 * Works out how long to wait before the next memory check, and how much anonymous memory a process
 * holds according to its statm text. Both functions are pure calculations on the values passed in.
 */
#include "ShellCore/MemoryLimitCheck.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace holmvik::shell {

std::chrono::milliseconds MemoryLimitCheck::nextDelay(std::uint64_t largestBytes,
                                                      std::uint64_t limitBytes) {
  if (largestBytes >= limitBytes) return kShortest;
  // Cannot wrap below zero, because a size at or over the limit has already returned kShortest.
  const std::uint64_t headroom = limitBytes - largestBytes;
  const auto delay = std::chrono::milliseconds(headroom * 1000 / kFastestGrowthBytesPerSecond);
  return std::clamp(delay, kShortest, kLongest);
}

std::optional<std::uint64_t> anonymousResidentBytes(std::string_view statm,
                                                    std::uint64_t pageBytes) {
  // size resident shared text lib data dt, in pages; resident minus shared
  // (file and shared-memory pages) is the anonymous part.
  std::array<std::uint64_t, 3> fields{};
  const char* at = statm.data();
  const char* end = statm.data() + statm.size();
  for (auto& field : fields) {
    while (at < end && *at == ' ') ++at;
    // from_chars does not skip blanks itself, hence the loop before it.
    const auto [next, error] = std::from_chars(at, end, field);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  const auto [size, resident, shared] = fields;
  // Guards the unsigned subtraction below; "500 200 50" with 4096-byte pages gives 150 * 4096 =
  // 614400.
  if (resident > size || shared > resident) return std::nullopt;
  return (resident - shared) * pageBytes;
}

}  // namespace holmvik::shell
