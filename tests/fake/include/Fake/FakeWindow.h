#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/StartViewModel.h"
#include "Platform/WebView.h"
#include "Platform/Window.h"

namespace holmvik::fake {

// Records what the window shows and how it was moved; the test plays the user
// closing or miniaturizing it.
class FakeWindow final : public platform::Window {
 public:
  struct StartContent {
    std::shared_ptr<platform::StartViewModel> model;
    platform::LayoutDirection direction = platform::LayoutDirection::leftToRight;
  };
  struct WebContent {
    std::shared_ptr<platform::WebView> webView;
  };
  using Content = std::variant<std::monostate, StartContent, WebContent>;

  explicit FakeWindow(platform::WindowSpec made) : spec(std::move(made)), title_(spec.title) {}

  void showStartView(std::shared_ptr<platform::StartViewModel> model,
                     platform::LayoutDirection direction) override;
  void showWebView(std::shared_ptr<platform::WebView> webView) override;
  void setTitle(const std::string& title) override { title_ = title; }
  std::string title() const { return title_; }
  void show() override;
  bool isMiniaturized() const override { return miniaturized; }
  void deminiaturize() override;
  void makeKeyAndOrderFront() override;
  void orderOut() override;
  void showNotice(const std::string& text, platform::LayoutDirection,
                  std::optional<platform::NoticeAction> action) override {
    notices.push_back(text);
    noticeActions.push_back(std::move(action));
  }
  void showBanner(const std::string& text, platform::LayoutDirection,
                  std::optional<platform::NoticeAction> action) override {
    banner = text;
    bannerAction = std::move(action);
  }
  void hideBanner() override {
    banner.clear();
    bannerAction.reset();
  }
  void clearNotices() override { clearedAt = notices.size(); }
  // Whether a notice shown since the last clearNotices() is still up.
  bool showsNotice() const { return notices.size() > clearedAt; }
  std::size_t clearedAt = 0;
  std::vector<std::string> notices;
  // The bar above the page while it shows, and its action.
  std::string banner;
  std::optional<platform::NoticeAction> bannerAction;
  // Beside each notice: its action, if it has one; the test presses it.
  std::vector<std::optional<platform::NoticeAction>> noticeActions;
  bool isVisible() const { return visible; }
  void setCloseRequestHandler(std::function<bool()> handler) override {
    closeHandler = std::move(handler);
  }

  void setActiveHandler(std::function<void(bool)> handler) override {
    activeHandler = std::move(handler);
  }
  // The window gains or loses the keyboard focus.
  void setActive(bool active) {
    if (activeHandler) activeHandler(active);
  }

  // The user asks to close the window. Answers the handler's answer (none
  // without a handler, which closes it); a window that may close is hidden.
  std::optional<bool> requestClose();
  // The user miniaturizes the window.
  void miniaturize() { miniaturized = true; }

  bool showsStart() const { return std::holds_alternative<StartContent>(content); }
  bool showsWeb() const { return std::holds_alternative<WebContent>(content); }
  std::shared_ptr<platform::StartViewModel> startModel() const;
  std::optional<platform::LayoutDirection> startDirection() const;
  std::shared_ptr<platform::WebView> webView() const;

  const platform::WindowSpec spec;
  Content content;
  std::size_t contentChanges = 0;
  bool visible = false;
  bool miniaturized = false;
  std::size_t showCount = 0;
  std::size_t deminiaturizeCount = 0;
  std::size_t keyAndFrontCount = 0;
  std::size_t orderOutCount = 0;
  std::function<bool()> closeHandler;
  std::function<void(bool)> activeHandler;

 private:
  std::string title_;
};

}  // namespace holmvik::fake
