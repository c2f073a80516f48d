// The answer cache is a file that anything running as the user can change.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AnswerCache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = holmvik::AnswerCache::parse(text);
  // What is read is written back and reads the same, byte for byte.
  const auto written = holmvik::AnswerCache::serialise(entries);
  if (!written) std::abort();  // parsed texts are UTF-8, so they always encode
  const auto again = holmvik::AnswerCache::parse(*written);
  if (again.size() != entries.size()) std::abort();
  for (auto a = entries.begin(), b = again.begin(); a != entries.end(); ++a, ++b) {
    if (a->first != b->first || a->second.name != b->second.name ||
        a->second.host != b->second.host) {
      std::abort();
    }
  }
  return 0;
}
