#pragma once

#include <filesystem>
#include <string>

#include "Process.h"

namespace holmvik::e2e {

// An Xvfb server of its own (1280x900, 24 bit, no TCP) on a free display number.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const Environment& env, const std::filesystem::path& log);
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":N"

 private:
  Process server_;
  std::string name_;
};

}  // namespace holmvik::e2e
