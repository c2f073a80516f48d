#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "MacCore/Company.h"

namespace holmvik {

// The company lookup's answer cache: one JSON object mapping lookup keys to
// {"name", "host"} entries, always read and replaced whole. Entries are kept as
// stored; whether one is still usable is for the reader to check.
class AnswerCache {
 public:
  using Entries = std::map<std::string, Company>;

  // The largest cache file that is read. An entry takes about 100 bytes (a
  // 32-character key, a host, a name of at most 120 characters), so 4 MiB holds
  // tens of thousands of entries, far more than one user ever looks up; a
  // bigger file reads as empty and the next lookup replaces it.
  static constexpr std::size_t kMaxFileBytes = std::size_t{4} * 1024 * 1024;

  // Missing, unreadable (not a regular file, over kMaxFileBytes), not a JSON
  // object, nested too deep, or any one member not an entry: empty.
  static Entries read(const std::filesystem::path& file);

  // Compact JSON, replacing the file atomically (folders are created). False
  // when nothing was written.
  static bool write(const std::filesystem::path& file, const Entries& entries);

  // Read, change and write back while holding an advisory lock beside the
  // file, so that lookups in other processes finishing at the same moment
  // merge their changes instead of the later one dropping the other's. When
  // the lock cannot be had the update still happens, unlocked. The file is
  // rewritten only when the change changed something or the file did not
  // read as a cache: a lookup that confirms what is stored costs one read.
  static void update(const std::filesystem::path& file,
                     const std::function<void(Entries&)>& change);

  static Entries parse(std::string_view json);
  // None when the entries cannot be encoded (text that is not UTF-8).
  static std::optional<std::string> serialise(const Entries& entries);
};

}  // namespace holmvik
