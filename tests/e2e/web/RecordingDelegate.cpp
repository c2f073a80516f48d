/*
 * Answers each of the web view's questions before the handler returns and keeps records that a
 * test can compare later. A navigation is judged by its action first, then by its response, and
 * either step can turn it into a download. The download then passes through the onDownload hook,
 * where a test can attach a SavingDownload that names the target file. Records are written before
 * the answer is given, so they are already there for whatever the answer sets off.
 */
#include "RecordingDelegate.h"

#include <algorithm>

#include "MacCore/Ascii.h"

namespace holmvik::e2e {

// Searches from the newest entry back, so an address asked for twice gives its latest decision.
// The match is exact: "/login" does not find "/login?again". The pointer leads into navigations,
// so use it before another navigation is recorded.
const RecordingDelegate::Asked* RecordingDelegate::askedFor(const std::string& url) const {
  for (auto it = navigations.rbegin(); it != navigations.rend(); ++it) {
    if (it->action.url == url) return &*it;
  }
  return nullptr;
}

void RecordingDelegate::decidePolicyForNavigationAction(
    const platform::NavigationAction& action,
    platform::Completion<void(platform::NavigationActionPolicy)> done) {
  // The policy is not consulted for a download, so the allow recorded here is not its verdict.
  if (action.shouldPerformDownload) {
    navigations.push_back({action, WebPolicy::Decision::allow});
    done(platform::NavigationActionPolicy::download);
    return;
  }
  if (!action.url) {
    done(platform::NavigationActionPolicy::cancel);
    return;
  }
  // A target=_blank link has no target frame yet. It counts as a main frame, so a foreign address
  // goes to the browser.
  auto decision = policy.decide(
      *action.url,
      action.targetIsMainFrame.value_or(true) ? WebPolicy::Frame::main : WebPolicy::Frame::sub,
      WebPolicy::Opening::inPlace);
  navigations.push_back({action, decision});
  // Only allow returns from the switch; the other decisions share the cancel below, so done runs
  // exactly once.
  switch (decision) {
    case WebPolicy::Decision::allow:
      done(platform::NavigationActionPolicy::allow);
      return;
    case WebPolicy::Decision::openInBrowser:
      openedInBrowser.push_back(*action.url);
      break;
    case WebPolicy::Decision::signIn:
      ++signIns;
      break;
    case WebPolicy::Decision::ignore:
      break;
  }
  done(platform::NavigationActionPolicy::cancel);
}

void RecordingDelegate::decidePolicyForNavigationResponse(
    const platform::NavigationResponse& response,
    platform::Completion<void(platform::NavigationResponsePolicy)> done) {
  auto it = response.headers.find("content-disposition");
  if (response.isHTTP && it != response.headers.end()) {
    // A prefix is enough: "Attachment; filename=..." matches, while "inline" falls through to the
    // type check.
    if (asciiStartsWithIgnoringCase(it->second, "attachment")) {
      done(platform::NavigationResponsePolicy::download);
      return;
    }
  }
  done(response.canShowMIMEType ? platform::NavigationResponsePolicy::allow
                                : platform::NavigationResponsePolicy::download);
}

void RecordingDelegate::didBecomeDownload(std::shared_ptr<platform::Download> download) {
  downloads.push_back(download);
  if (onDownload) onDownload(download);
}

void RecordingDelegate::createWebView(const platform::NavigationAction& action) {
  newWindows.push_back(action);
}

void RecordingDelegate::runJavaScriptAlert(const std::string& message, const platform::FrameInfo&,
                                           platform::Completion<void()> done) {
  alerts.push_back(message);
  done();
}

void RecordingDelegate::runJavaScriptConfirm(const std::string& message, const platform::FrameInfo&,
                                             platform::Completion<void(bool)> done) {
  alerts.push_back(message);
  done(confirmAnswer);
}

void RecordingDelegate::runJavaScriptTextInput(
    const std::string& prompt, const std::optional<std::string>&, const platform::FrameInfo&,
    platform::Completion<void(std::optional<std::string>)> done) {
  // The page's default text is ignored: prompt("name?", "abc") yields promptAnswer, not "abc".
  alerts.push_back(prompt);
  done(promptAnswer);
}

void RecordingDelegate::runOpenPanel(
    const platform::OpenPanelParameters&, const platform::FrameInfo&,
    platform::Completion<void(std::optional<std::vector<std::string>>)> done) {
  done(openPanelAnswer);
}

void RecordingDelegate::requestMediaCapturePermission(
    const platform::SecurityOrigin& origin, const platform::FrameInfo& frame,
    platform::MediaCaptureType type,
    platform::Completion<void(platform::PermissionDecision)> done) {
  // The policy is asked about camera and microphone together for every type; the type itself is
  // only recorded.
  auto answer = policy.mayCapture({origin.scheme, origin.host, origin.port},
                                  WebPolicy::Capture::cameraAndMicrophone)
                    ? platform::PermissionDecision::grant
                    : platform::PermissionDecision::deny;
  captures.push_back({origin, frame, type, answer});
  done(answer);
}

void SavingDownload::decideDestination(const std::string& suggested,
                                       platform::Completion<void(std::string)> done) {
  suggestedName = suggested;
  done(path_.string());
}

}  // namespace holmvik::e2e
