// Suggested download names come from the server or the page. The first byte says how many
// candidates are taken in the fake folder; the rest is the name.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "MacCore/DownloadName.h"
#include "MacCore/Unicode.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned taken = data[0] % 8;
  const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string safe = holmvik::DownloadName::safe(name);
  check(!safe.empty());
  check(safe.find('/') == std::string::npos && safe.find(':') == std::string::npos);
  check(safe.front() != '.');
  check(holmvik::unicode::graphemeCount(safe) <= 200);
  check(safe.find('\0') == std::string::npos);

  const std::filesystem::path folder = "/downloads";
  unsigned asked = 0;
  const auto path = holmvik::DownloadName::unique(
      name, folder, [&](const std::filesystem::path&) { return asked++ < taken; });
  check(asked == taken + 1);
  check(path.parent_path() == folder);
  const std::string file = path.filename().string();
  check(!file.empty() && file.size() <= 255 && file != "." && file != "..");
  check(file.find('/') == std::string::npos);
  return 0;
}
