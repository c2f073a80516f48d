/*
 * Creates a temporary folder tree for one test, describes it as an environment for child
 * processes, and deletes it on destruction.
 */
#include "TestHome.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace holmvik::e2e {

TestHome::TestHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "holmvik-e2e-XXXXXX").string();
  // mkdtemp() replaces the X's in place, so `pattern` then holds the real, unique path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  root_ = pattern;
  for (const auto& dir : {home(), config(), data(), cache(), state(), runtime()}) {
    std::filesystem::create_directories(dir);
  }
  ::chmod(runtime().c_str(), 0700);
}

TestHome::~TestHome() {
  // Any value keeps the folder, even an empty one.
  if (std::getenv("HOLMVIK_E2E_KEEP")) return;
  // With an error code remove_all() reports failures without a filesystem exception, which must
  // not escape a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

Environment TestHome::environment() const {
  // Built from nothing, so other variables of the test process don't leak into children.
  Environment env{
      {"HOME", home().string()},
      {"XDG_CONFIG_HOME", config().string()},
      {"XDG_DATA_HOME", data().string()},
      {"XDG_CACHE_HOME", cache().string()},
      {"XDG_STATE_HOME", state().string()},
      {"XDG_RUNTIME_DIR", runtime().string()},
      {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
      {"XDG_CONFIG_DIRS", "/etc/xdg"},
      {"TMPDIR", root_.string()},
  };
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env[name] = v;
  }
  if (!env.count("PATH")) env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  return env;
}

}  // namespace holmvik::e2e
