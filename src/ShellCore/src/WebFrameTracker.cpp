/*
 * Keeps four queues of timed entries: own loads, reported navigations, allowed navigations and
 * capture requests. A note or expect call appends an entry, and a take call looks for the oldest
 * match and removes it, so one entry answers one request. Stale entries are dropped on the way in
 * and out. Callers pass the time themselves, and it must not run backwards, because expiry looks
 * at the front of a queue only.
 */
#include "ShellCore/WebFrameTracker.h"

#include <algorithm>
#include <utility>

namespace holmvik::shell {
namespace {

using namespace std::chrono_literals;

// A report is followed by its policy request within milliseconds; the limits
// only keep reports of navigations a page cancelled from lingering.
constexpr auto kReportAge = 10s;
// An allowed navigation may wait for its server much longer.
constexpr auto kAllowedAge = 5min;
constexpr std::size_t kMaxEntries = 256;

// Cuts at whichever of '?' and '#' comes first. A missing character gives npos, the largest value,
// so min picks the other one, and with neither the whole address is returned.
std::string withoutQuery(const std::string& url) {
  return url.substr(0, std::min(url.find('?'), url.find('#')));
}

}  // namespace

void WebFrameTracker::prune(std::deque<Entry>& entries, Clock::time_point now,
                            Clock::duration maxAge) {
  // The front is the oldest entry, so the loop can stop at the first one that is young enough. An
  // entry exactly maxAge old is still kept.
  while (!entries.empty() && (now - entries.front().at > maxAge || entries.size() > kMaxEntries)) {
    entries.pop_front();
  }
}

void WebFrameTracker::expectOwnLoad(const std::string& url, Clock::time_point now) {
  prune(ownLoads_, now, kAllowedAge);
  ownLoads_.push_back({url, true, false, false, now, {}});
}

bool WebFrameTracker::takeOwnLoad(const std::string& url, Clock::time_point now) {
  prune(ownLoads_, now, kAllowedAge);
  auto it = std::find_if(ownLoads_.begin(), ownLoads_.end(),
                         [&](const Entry& e) { return e.url == url; });
  if (it == ownLoads_.end()) return false;
  // Two loads of the same address need two expectOwnLoad calls, as each take uses up one entry.
  ownLoads_.erase(it);
  return true;
}

void WebFrameTracker::noteNavigation(const std::string& url, bool mainFrame, bool download,
                                     bool form, Clock::time_point now, std::string downloadName) {
  prune(navigations_, now, kReportAge);
  navigations_.push_back({url, mainFrame, download, form, now, std::move(downloadName)});
}

std::optional<WebFrameTracker::NavigationGuess> WebFrameTracker::takeNavigation(
    const std::string& url, bool form, Clock::time_point now) {
  prune(navigations_, now, kReportAge);
  auto it = std::find_if(navigations_.begin(), navigations_.end(), [&](const Entry& e) {
    // The same address always matches; a submission reported without the
    // fields a GET form adds matches by address without query.
    return e.url == url || (form && e.form && withoutQuery(e.url) == withoutQuery(url));
  });
  if (it == navigations_.end()) return std::nullopt;
  // The name is moved out before the erase below destroys the entry.
  NavigationGuess guess{it->mainFrame, it->download, std::move(it->downloadName)};
  navigations_.erase(it);
  return guess;
}

void WebFrameTracker::noteAllowed(const std::string& url, bool mainFrame, Clock::time_point now) {
  prune(allowed_, now, kAllowedAge);
  allowed_.push_back({url, mainFrame, false, false, now, {}});
}

bool WebFrameTracker::takeAllowed(const std::string& url, bool mainFrame, Clock::time_point now) {
  prune(allowed_, now, kAllowedAge);
  // Both address and frame kind must agree: an address allowed for a subframe does not let the
  // same address through for the top frame.
  auto it = std::find_if(allowed_.begin(), allowed_.end(),
                         [&](const Entry& e) { return e.url == url && e.mainFrame == mainFrame; });
  if (it == allowed_.end()) return false;
  allowed_.erase(it);
  return true;
}

void WebFrameTracker::noteCapture(CaptureRequester requester, Clock::time_point now) {
  while (!captures_.empty() &&
         (now - captures_.front().at > kReportAge || captures_.size() > kMaxEntries)) {
    captures_.pop_front();
  }
  captures_.push_back({std::move(requester), now});
}

WebFrameTracker::CaptureMatch WebFrameTracker::takeCapture(Clock::time_point now,
                                                           const std::string& devices,
                                                           CaptureRequester& requester) {
  while (!captures_.empty() && now - captures_.front().at > kReportAge) captures_.pop_front();
  // An empty device string on either side means unknown and fits everything. Otherwise the strings
  // must be equal, so a report for "audio" is no candidate for "audio+video".
  const auto candidate = [&](const Capture& c) {
    return c.requester.devices.empty() || devices.empty() || c.requester.devices == devices;
  };
  const auto first = std::find_if(captures_.begin(), captures_.end(), candidate);
  if (first == captures_.end()) return CaptureMatch::none;
  // Several candidates are fine as long as origin and frame kind are the same; their addresses may
  // differ, and the oldest is then used.
  const bool agree = std::all_of(captures_.begin(), captures_.end(), [&](const Capture& c) {
    return !candidate(c) || (c.requester.origin == first->requester.origin &&
                             c.requester.mainFrame == first->requester.mainFrame);
  });
  if (!agree) {
    // All the disagreeing candidates go, so none of them can be matched to a later request. The
    // requester argument is left untouched.
    std::erase_if(captures_, candidate);
    return CaptureMatch::ambiguous;
  }
  requester = first->requester;
  captures_.erase(first);
  return CaptureMatch::found;
}

// Own loads and allowed navigations stay, so they can still be taken after the page has changed.
void WebFrameTracker::forgetReports() {
  navigations_.clear();
  captures_.clear();
}

}  // namespace holmvik::shell
