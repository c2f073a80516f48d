#pragma once

// What the web view knows about frames that WebKitGTK's policy and permission
// requests do not tell: which frame a navigation targets and which frame's
// origin asks for camera or microphone. Fed by the page reporter (see
// WebScripts.h) and by the web view's own loads; pure bookkeeping.

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace holmvik::shell {

class WebFrameTracker {
 public:
  using Clock = std::chrono::steady_clock;

  struct NavigationGuess {
    bool mainFrame = true;
    bool download = false;
    std::string downloadName;  // the download attribute's value, often empty
  };
  struct CaptureRequester {
    std::string origin;  // serialised security origin, "null" when opaque
    std::string url;
    bool mainFrame = false;
    // "audio", "video", "audio+video" or "display"; empty when not known.
    std::string devices;
  };
  enum class CaptureMatch { found, none, ambiguous };

  // Loads the app itself starts always target the top frame.
  void expectOwnLoad(const std::string& url, Clock::time_point now);
  bool takeOwnLoad(const std::string& url, Clock::time_point now);

  // A link click or form submission seen in a frame. `form` reports match by
  // address without query, as a GET form adds its fields to it.
  void noteNavigation(const std::string& url, bool mainFrame, bool download, bool form,
                      Clock::time_point now, std::string downloadName = {});
  std::optional<NavigationGuess> takeNavigation(const std::string& url, bool form,
                                                Clock::time_point now);

  // A navigation allowed for the top frame or for a subframe. A response is
  // shown only for the kind of frame its navigation was allowed for.
  void noteAllowed(const std::string& url, bool mainFrame, Clock::time_point now);
  bool takeAllowed(const std::string& url, bool mainFrame, Clock::time_point now);

  void noteCapture(CaptureRequester requester, Clock::time_point now);
  // The frame behind the next request for `devices`. Only reports that may
  // be for these devices count: frames asking for other devices are told
  // apart. Candidates that disagree with each other make the match ambiguous.
  CaptureMatch takeCapture(Clock::time_point now, const std::string& devices,
                           CaptureRequester& requester);

  // A new top-level page: reports from the old one no longer apply.
  void forgetReports();

 private:
  struct Entry {
    std::string url;
    bool mainFrame = false;
    bool download = false;
    bool form = false;
    Clock::time_point at;
    std::string downloadName;
  };
  struct Capture {
    CaptureRequester requester;
    Clock::time_point at;
  };

  static void prune(std::deque<Entry>& entries, Clock::time_point now, Clock::duration maxAge);

  std::deque<Entry> ownLoads_;
  std::deque<Entry> navigations_;
  std::deque<Entry> allowed_;
  std::deque<Capture> captures_;
};

}  // namespace holmvik::shell
