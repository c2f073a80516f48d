/*
 * Runs Openbox and Orca as child processes and turns Orca's debug log into a list of utterances
 * that a test can wait on. The log file is the only channel back from Orca: utterances() parses it
 * afresh on each call, and said(), waitToSay() and transcript() build on that list. Openbox runs
 * from construction, Orca only from start().
 */
#include "ScreenReader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "Wait.h"

namespace holmvik::e2e {

namespace {
constexpr const char* kSaid = "SPEECH OUTPUT: '";
// Orca's own greeting, in the language it is started in.
constexpr const char* kGreeting = "Screen reader on";
}  // namespace

// log_ is built from the member artefacts_, as the parameter has been moved from by then; this
// relies on artefacts_ being declared before log_.
ScreenReader::ScreenReader(Environment env, std::filesystem::path artefacts,
                           std::filesystem::path sourceDir)
    : env_(std::move(env)),
      artefacts_(std::move(artefacts)),
      sourceDir_(std::move(sourceDir)),
      log_(artefacts_ / "orca.log") {
  windowManager_ = std::make_unique<Process>(
      Process::Options{{"openbox"}, env_, artefacts_ / "openbox.log", false, -1});
}

void ScreenReader::start() {
  Environment orcaEnv = env_;
  // Orca speaks its own messages in its language; the app keeps its own.
  orcaEnv["LANGUAGE"] = "en";
  // start() waits for the English kGreeting, so a greeting in another language would run into the
  // timeout.
  orcaEnv["LANG"] = "C.UTF-8";
  const std::filesystem::path prefs = artefacts_ / "orca-prefs";
  std::filesystem::create_directories(prefs);
  orca_ = std::make_unique<Process>(Process::Options{
      {"/usr/bin/python3", "-B", (sourceDir_ / "tests/e2e/accessibility/orca_silent.py").string(),
       "--user-prefs", prefs.string(), "--debug-file", log_.string()},
      orcaEnv,
      artefacts_ / "orca.stderr.log",
      false,
      -1});
  // Greeted, then listening: Orca 43 says it starts its registry, Orca 48 its
  // event loop.
  const bool ready = waitToSay(kGreeting, 0, std::chrono::seconds(60)) &&
                     waitFor(
                         [&] {
                           // A log that does not exist yet reads as empty, so the poll simply goes
                           // on.
                           std::ifstream in(log_);
                           const std::string all{std::istreambuf_iterator<char>(in), {}};
                           return all.find("ORCA: Starting registry") != std::string::npos ||
                                  all.find("Atspi main event loop") != std::string::npos;
                         },
                         std::chrono::seconds(60), std::chrono::milliseconds(100));
  // The two waits run in turn, so this can take about 120 seconds; without a greeting the second
  // is skipped.
  if (!ready) throw std::runtime_error("Orca did not start; its log is " + log_.string());
}

ScreenReader::~ScreenReader() {
  // orca_ is null when start() was never called.
  if (orca_) orca_->stop();
  if (windowManager_) windowManager_->stop();
}

std::vector<std::string> ScreenReader::utterances() const {
  std::ifstream in(log_);
  const std::string log{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> out;
  const std::size_t prefix = std::char_traits<char>::length(kSaid);
  for (auto at = log.find(kSaid); at != std::string::npos; at = log.find(kSaid, at)) {
    at += prefix;
    // An utterance may hold line breaks; it ends at its closing quote, which the
    // voice's settings (or nothing) follow.
    std::size_t end = std::string::npos;
    // The earliest closing wins; one that is absent gives npos, the largest value, and so loses to
    // any match. With 'OK' { after the prefix, the text starts at 16, the quote is found at 18,
    // and "OK" is kept.
    for (const char* closing : {"'{", "' {", "' None", "'\n"}) {
      end = std::min(end, log.find(closing, at));
    }
    if (end == std::string::npos) break;  // still being written
    out.push_back(log.substr(at, end - at));
    at = end;
  }
  return out;
}

// `since` counts utterances, not bytes: with 3, the fourth is the first one checked. A text split
// over two utterances does not match.
bool ScreenReader::said(const std::string& text, std::size_t since) const {
  const auto all = utterances();
  for (std::size_t i = since; i < all.size(); ++i) {
    if (all[i].find(text) != std::string::npos) return true;
  }
  return false;
}

bool ScreenReader::waitToSay(const std::string& text, std::size_t since,
                             std::chrono::milliseconds timeout) const {
  return waitFor([&] { return said(text, since); }, timeout, std::chrono::milliseconds(100));
}

std::string ScreenReader::transcript(std::size_t since) const {
  const auto all = utterances();
  std::ostringstream out;
  for (std::size_t i = since; i < all.size(); ++i) out << "  said: " << all[i] << "\n";
  return out.str();
}

}  // namespace holmvik::e2e
