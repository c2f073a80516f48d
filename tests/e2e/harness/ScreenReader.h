#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Process.h"

namespace holmvik::e2e {

// Debian's Orca, started for the test's session (its display, its session bus and
// accessibility bus) with its debug log on and no speech synthesiser: what Orca
// would say is read back from the log's "SPEECH OUTPUT" lines. Openbox manages the
// windows, as a desktop does: Orca follows the active window, which a bare X server
// never changes.
class ScreenReader {
 public:
  // Starts the window manager, before the app's window shows.
  ScreenReader(Environment env, std::filesystem::path artefacts, std::filesystem::path sourceDir);
  // Starts Orca and waits until it listens; throws when it does not start. Started
  // once the app's window is active, Orca reads the focused control as it starts:
  // the window's activation, made before Orca listens, would be missed otherwise.
  void start();
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // Every utterance so far, oldest first.
  std::vector<std::string> utterances() const;
  // A mark: utterances after it are the ones waitToSay looks at.
  std::size_t mark() const { return utterances().size(); }
  // Waits until an utterance after `since` holds `text`; true when one did.
  bool waitToSay(const std::string& text, std::size_t since,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Whether an utterance after `since` holds `text`.
  bool said(const std::string& text, std::size_t since) const;
  // The utterances after `since`, one a line, for a failure message.
  std::string transcript(std::size_t since = 0) const;

 private:
  Environment env_;
  std::filesystem::path artefacts_;
  std::filesystem::path sourceDir_;
  std::filesystem::path log_;
  std::unique_ptr<Process> windowManager_;
  std::unique_ptr<Process> orca_;
};

}  // namespace holmvik::e2e
