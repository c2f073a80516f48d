// The window state is a file that anything running as the user can change. The first line is
// the autosave name, the rest the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "MacCore/WindowFrameFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto lineBreak = input.find('\n');
  const std::string name(input.substr(0, lineBreak));
  const std::string_view text =
      lineBreak == std::string_view::npos ? std::string_view() : input.substr(lineBreak + 1);
  const auto frame = holmvik::WindowFrameFile::parse(text, name);
  if (!frame) return 0;
  if (name.empty()) std::abort();
  using holmvik::WindowFrameFile;
  if (frame->width < 1 || frame->width > WindowFrameFile::kLargest) std::abort();
  if (frame->height < 1 || frame->height > WindowFrameFile::kLargest) std::abort();
  return 0;
}
