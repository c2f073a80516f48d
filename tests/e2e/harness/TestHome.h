#pragma once

#include <filesystem>

#include "Process.h"

namespace holmvik::e2e {

// A fresh home for one test: HOME and every XDG folder inside one temporary folder,
// removed again at the end unless HOLMVIK_E2E_KEEP is set.
class TestHome {
 public:
  TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;
  ~TestHome();

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path config() const { return root_ / "config"; }
  std::filesystem::path data() const { return root_ / "data"; }
  std::filesystem::path cache() const { return root_ / "cache"; }
  std::filesystem::path state() const { return root_ / "state"; }
  std::filesystem::path runtime() const { return root_ / "runtime"; }  // mode 0700

  // HOME, XDG_*_HOME, XDG_RUNTIME_DIR, PATH, the system XDG_DATA_DIRS, and the
  // sanitizer options of the test process when set.
  Environment environment() const;

 private:
  std::filesystem::path root_;
};

}  // namespace holmvik::e2e
