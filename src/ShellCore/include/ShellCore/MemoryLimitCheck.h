#pragma once

// When to look at a web process's memory next, and what a look reads. The web
// process's size is read from outside it (a cheap kernel counter) instead of
// the engine's own measurement inside the page's process, which walks every
// mapping of that process and is what made a short check interval cost CPU
// all day. The next look comes as late as the headroom allows: a page growing
// at the fastest rate seen cannot pass the limit by more than one short step.
// Pure arithmetic; no toolkit.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace holmvik::shell {

struct MemoryLimitCheck {
  // A runaway page (a loop filling arrays) was measured growing its process
  // by 2 GB a second.
  static constexpr std::uint64_t kFastestGrowthBytesPerSecond = 2ULL << 30;
  static constexpr std::chrono::milliseconds kShortest{250};
  static constexpr std::chrono::milliseconds kLongest{5000};

  // The wait before the next look, for the largest process seen now.
  static std::chrono::milliseconds nextDelay(std::uint64_t largestBytes, std::uint64_t limitBytes);
};

// The resident anonymous bytes (the process's own heap, not mapped files) from
// the text of /proc/PID/statm; nothing for text that is not a statm line.
std::optional<std::uint64_t> anonymousResidentBytes(std::string_view statm,
                                                    std::uint64_t pageBytes);

}  // namespace holmvik::shell
