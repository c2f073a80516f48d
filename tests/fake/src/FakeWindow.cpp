/*
 * Records what the app does to a window as plain state and counters for tests to read. The content
 * is one variant, so showing a web view replaces the start view and the other way round; the
 * getters return null or nullopt when the other kind is showing.
 */
#include "Fake/FakeWindow.h"

namespace holmvik::fake {

void FakeWindow::showStartView(std::shared_ptr<platform::StartViewModel> model,
                               platform::LayoutDirection direction) {
  content = StartContent{std::move(model), direction};
  ++contentChanges;
}

void FakeWindow::showWebView(std::shared_ptr<platform::WebView> webView) {
  content = WebContent{std::move(webView)};
  ++contentChanges;
}

void FakeWindow::show() {
  visible = true;
  ++showCount;
}

void FakeWindow::deminiaturize() {
  // This leaves visible untouched, just as the calls that show the window leave miniaturized
  // untouched, so a test can check each on its own.
  miniaturized = false;
  ++deminiaturizeCount;
}

void FakeWindow::makeKeyAndOrderFront() {
  visible = true;
  ++keyAndFrontCount;
}

void FakeWindow::orderOut() {
  visible = false;
  ++orderOutCount;
}

// Plays the user closing the window. With no handler it hides and returns nullopt; otherwise the
// handler's answer is returned, and false leaves the window visible.
std::optional<bool> FakeWindow::requestClose() {
  if (!closeHandler) {
    visible = false;
    return std::nullopt;
  }
  const bool mayClose = closeHandler();
  if (mayClose) visible = false;
  return mayClose;
}

std::shared_ptr<platform::StartViewModel> FakeWindow::startModel() const {
  if (const auto* start = std::get_if<StartContent>(&content)) return start->model;
  return nullptr;
}

std::optional<platform::LayoutDirection> FakeWindow::startDirection() const {
  if (const auto* start = std::get_if<StartContent>(&content)) return start->direction;
  return std::nullopt;
}

std::shared_ptr<platform::WebView> FakeWindow::webView() const {
  if (const auto* web = std::get_if<WebContent>(&content)) return web->webView;
  return nullptr;
}

}  // namespace holmvik::fake
