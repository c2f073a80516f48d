#pragma once

#include <filesystem>
#include <string>

#include "Desktop.h"

namespace holmvik::e2e {

// Firefox ESR from Debian as the session's default browser, set up in a profile of
// the test's own and nowhere else: the profile's certificate store trusts the
// local service's throwaway CA, its preferences hand the app's callback scheme
// to the desktop without asking, and a dead proxy keeps every host but loopback
// out of reach. It runs headless; the app starts it through the desktop entry
// written here, as it would start any default browser.
class Firefox {
 public:
  // The browser's path; empty when it is not installed.
  static std::string executable();

  // Throws std::runtime_error when the profile cannot be made.
  Firefox(const Desktop& desktop, const std::filesystem::path& root,
          const std::filesystem::path& caPem, const std::filesystem::path& logs);
  ~Firefox();
  Firefox(const Firefox&) = delete;
  Firefox& operator=(const Firefox&) = delete;

  // True once the app started it.
  bool started() const;
  // Stops it (and its content processes, which end with it).
  void stop();

 private:
  int pid() const;

  std::filesystem::path profile_;
  std::filesystem::path pidFile_;
};

}  // namespace holmvik::e2e
