/*
 * Plays the web engine from both sides. Calls from the owner are logged in public fields; calls
 * from the test become delegate questions or script messages, with the answer landing in a
 * returned capture. A question method hands the delegate a completion with a fallback, used if it
 * is dropped unanswered, and answers by itself when no delegate is alive. That fallback and the
 * answer without a delegate are not the same for every question.
 */
#include "Fake/FakeWebView.h"

#include <utility>

namespace holmvik::fake {

// Held weakly, so the view does not keep its owner alive; once the owner is gone, the questions
// behave as if no delegate had been set.
void FakeWebView::setDelegate(std::weak_ptr<platform::WebViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  ++setDelegateCount;
}

void FakeWebView::addScriptMessageHandlerWithReply(const std::string& name,
                                                   platform::ScriptMessageHandler handler) {
  // Adding a name again replaces its handler, while handlerNamesAdded lists the name twice.
  handlers[name] = std::move(handler);
  handlerNamesAdded.push_back(name);
}

// Leaves handlerNamesAdded alone, so a test can still see what was registered before.
void FakeWebView::removeAllScriptMessageHandlers() {
  handlers.clear();
  ++removeAllHandlersCount;
}

// Nothing is merged: the same source added twice is kept twice, in order.
void FakeWebView::addUserScript(const std::string& source, platform::ScriptFrames frames) {
  userScripts.push_back({source, frames});
}

void FakeWebView::removeAllUserScripts() {
  userScripts.clear();
  ++removeAllUserScriptsCount;
}

// Tells the delegate nothing; a test that wants the page to appear calls commitMainFrame() itself.
void FakeWebView::load(const platform::URLRequest& request) {
  loads.push_back(request);
  currentURL = request.url;
}

void FakeWebView::loadHTMLString(const std::string& html) {
  htmlLoads.push_back(html);
  currentURL = "about:blank";
}

Capture<ScriptAnswer> FakeWebView::postMessage(const std::string& name, std::optional<JsValue> body,
                                               platform::FrameInfo frame) {
  Capture<ScriptAnswer> answer;
  auto it = handlers.find(name);
  if (it == handlers.end()) return answer;
  // A copy: the handler may remove itself while it runs.
  // A copy: the handler may remove itself while it runs.
  auto handler = it->second;
  platform::ScriptMessage message{name, std::move(body), std::move(frame)};
  // The callback writes to the capture returned below, so a handler may reply during the call or
  // long after it.
  auto record = answer.callback();
  // As the engine does: a reply never given resolves the page's promise with
  // null.
  handler(message, platform::ScriptReply(
                       [record](std::optional<JsValue> value, std::optional<std::string> error) {
                         // Value and error are recorded together, so a test can check that a reply
                         // carried the one and not the other.
                         record(ScriptAnswer{std::move(value), std::move(error)});
                       },
                       std::nullopt, std::nullopt));
  return answer;
}

Capture<platform::NavigationActionPolicy> FakeWebView::decideAction(
    const platform::NavigationAction& action) {
  Capture<platform::NavigationActionPolicy> answer;
  // The shared pointer d keeps the delegate alive for the whole call, even if its owner lets go of
  // it meanwhile.
  if (auto d = delegate())
    d->decidePolicyForNavigationAction(action,
                                       answer.completion(platform::NavigationActionPolicy::cancel));
  else
    answer.callback()(platform::NavigationActionPolicy::allow);
  return answer;
}

Capture<platform::NavigationResponsePolicy> FakeWebView::decideResponse(
    const platform::NavigationResponse& response) {
  Capture<platform::NavigationResponsePolicy> answer;
  // The two ways of getting no decision differ: a delegate that drops the completion yields
  // cancel, a missing delegate yields allow.
  if (auto d = delegate())
    d->decidePolicyForNavigationResponse(
        response, answer.completion(platform::NavigationResponsePolicy::cancel));
  else
    answer.callback()(platform::NavigationResponsePolicy::allow);
  return answer;
}

void FakeWebView::becomeDownload(std::shared_ptr<platform::Download> download) {
  if (auto d = delegate()) d->didBecomeDownload(std::move(download));
}

void FakeWebView::terminateWebContent() {
  if (auto d = delegate()) d->webContentProcessDidTerminate();
}

void FakeWebView::commitMainFrame() {
  if (auto d = delegate()) d->mainFrameDidCommit();
}

void FakeWebView::requestNewWindow(const platform::NavigationAction& action) {
  if (auto d = delegate()) d->createWebView(action);
}

// An alert has no result, so the capture shows only that the page may go on.
Done FakeWebView::alert(const std::string& message, const platform::FrameInfo& frame) {
  Done answer;
  if (auto d = delegate())
    d->runJavaScriptAlert(message, frame, answer.completion());
  else
    answer.callback()();
  return answer;
}

// False stands for a refusal by the user, a dropped completion and a missing delegate alike; the
// answer alone does not tell them apart.
Capture<bool> FakeWebView::confirm(const std::string& message, const platform::FrameInfo& frame) {
  Capture<bool> answer;
  if (auto d = delegate())
    d->runJavaScriptConfirm(message, frame, answer.completion(false));
  else
    answer.callback()(false);
  return answer;
}

// Only asks for the dialog; its closing is a separate event that the test plays with
// printClosed().
Capture<bool> FakeWebView::print(const platform::FrameInfo& frame) {
  Capture<bool> answer;
  if (auto d = delegate())
    d->runPrintPanel(frame, answer.completion(false));
  else
    answer.callback()(false);
  return answer;
}

void FakeWebView::printClosed() {
  if (auto d = delegate()) d->printPanelClosed();
}

// Nullopt means cancelled, dropped or no delegate; an empty string is a text that was entered.
Capture<std::optional<std::string>> FakeWebView::textInput(
    const std::string& prompt, const std::optional<std::string>& defaultText,
    const platform::FrameInfo& frame) {
  Capture<std::optional<std::string>> answer;
  if (auto d = delegate())
    d->runJavaScriptTextInput(prompt, defaultText, frame, answer.completion(std::nullopt));
  else
    answer.callback()(std::nullopt);
  return answer;
}

Capture<std::optional<std::vector<std::string>>> FakeWebView::openPanel(
    platform::OpenPanelParameters parameters, const platform::FrameInfo& frame) {
  Capture<std::optional<std::vector<std::string>>> answer;
  if (auto d = delegate())
    d->runOpenPanel(parameters, frame, answer.completion(std::nullopt));
  else
    answer.callback()(std::nullopt);
  return answer;
}

// Three outcomes to keep apart: the delegate's own decision, deny when it drops the completion,
// and prompt when there is no delegate.
Capture<platform::PermissionDecision> FakeWebView::requestMediaCapture(
    const platform::SecurityOrigin& origin, const platform::FrameInfo& frame,
    platform::MediaCaptureType type) {
  Capture<platform::PermissionDecision> answer;
  if (auto d = delegate())
    d->requestMediaCapturePermission(origin, frame, type,
                                     answer.completion(platform::PermissionDecision::deny));
  else
    answer.callback()(platform::PermissionDecision::prompt);
  return answer;
}

void FakeWebView::answerPeerConnections(platform::PeerConnections answer) {
  // The list is emptied before the first answer, so a completion that asks again adds to a fresh
  // list and waits for the next call instead of changing the one being walked.
  for (auto& question : std::exchange(peerQuestions, {})) question(answer);
}

}  // namespace holmvik::fake
