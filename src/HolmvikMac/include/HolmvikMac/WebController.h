#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HolmvikMac/BrowserOpenLimit.h"
#include "HolmvikMac/PanelStreak.h"
#include "MacCore/AppBuild.h"
#include "MacCore/Company.h"
#include "MacCore/DownloadClaims.h"
#include "MacCore/Texts.h"
#include "MacCore/WebPolicy.h"
#include "MacCore/Wording.h"
#include "Platform/Platform.h"

namespace holmvik {

class Notifier;

// Owns the web view that shows the company's workspace, and answers its
// navigation, panel, download and script-message questions. Main thread only.
// Create it with make(): it hands weak references of itself to the web view.
class WebController : public platform::WebViewDelegate,
                      public std::enable_shared_from_this<WebController> {
 public:
  // The workspace's origin is the company's server (ServerAddress::company);
  // `wording` is the run's one language.
  static std::shared_ptr<WebController> make(platform::Platform& platform, Company company,
                                             const Wording& wording, const AppBuild& build,
                                             std::shared_ptr<Notifier> notifier,
                                             std::function<void()> bringForward,
                                             std::function<void()> wantsSignIn);

  const WebPolicy& policy() const { return policy_; }
  const Company& company() const { return company_; }
  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  bool opened() const { return opened_; }
  // Where messages that need no answer go (the window the page is shown in).
  using NoticeHandler = std::function<void(const std::string& text, platform::LayoutDirection,
                                           std::optional<platform::NoticeAction> action)>;
  void setNoticeHandler(NoticeHandler handler) { noticeHandler_ = std::move(handler); }
  // Called when the workspace was given camera or microphone for a call that
  // the engine cannot connect (it has no peer connections).
  void setCallsUnavailableHandler(std::function<void()> handler) {
    callsUnavailable_ = std::move(handler);
  }

  // Hands the page's address to the default browser: the current one while
  // it is the workspace's own, else the workspace's origin.
  void openInBrowser();

  // Starts loading the workspace once; `fresh` loads again whatever happened
  // before. `begun` runs once the load has been handed to the engine (at once
  // when nothing is loaded, or when the controller goes first).
  enum class Load { once, fresh };
  void open(Load load = Load::once, platform::Completion<void()> begun = {});
  void reload();
  // Stops the page and replaces it with an empty one, so that none of its
  // scripts runs (nor navigates) while the window shows something else. The
  // next fresh open() loads the workspace again.
  void unload();

  // platform::WebViewDelegate
  void decidePolicyForNavigationAction(
      const platform::NavigationAction& action,
      platform::Completion<void(platform::NavigationActionPolicy)> done) override;
  void decidePolicyForNavigationResponse(
      const platform::NavigationResponse& response,
      platform::Completion<void(platform::NavigationResponsePolicy)> done) override;
  void didBecomeDownload(std::shared_ptr<platform::Download> download) override;
  void webContentProcessDidTerminate() override;
  void mainFrameDidCommit() override;
  void createWebView(const platform::NavigationAction& action) override;
  void runJavaScriptAlert(const std::string& message, const platform::FrameInfo& frame,
                          platform::Completion<void()> done) override;
  void runJavaScriptConfirm(const std::string& message, const platform::FrameInfo& frame,
                            platform::Completion<void(bool)> done) override;
  void runJavaScriptTextInput(const std::string& prompt,
                              const std::optional<std::string>& defaultText,
                              const platform::FrameInfo& frame,
                              platform::Completion<void(std::optional<std::string>)> done) override;
  void runOpenPanel(
      const platform::OpenPanelParameters& parameters, const platform::FrameInfo& frame,
      platform::Completion<void(std::optional<std::vector<std::string>>)> done) override;
  void runPrintPanel(const platform::FrameInfo& frame,
                     platform::Completion<void(bool)> done) override;
  void printPanelClosed() override;
  void requestMediaCapturePermission(
      const platform::SecurityOrigin& origin, const platform::FrameInfo& frame,
      platform::MediaCaptureType type,
      platform::Completion<void(platform::PermissionDecision)> done) override;
  void mediaCaptureDeviceMissing(const platform::SecurityOrigin& origin) override;

  WebController(platform::Platform& platform, Company company, const Wording& wording,
                const AppBuild& build, std::shared_ptr<Notifier> notifier,
                std::function<void()> bringForward, std::function<void()> wantsSignIn);

 private:
  class DownloadHandler;
  friend class DownloadHandler;

  // Wires the web view to this object; needs shared ownership, so make() calls it.
  void attach();
  void startLoad(platform::Completion<void()> begun);
  void loadOrigin();
  void carryOutNewWindow(const std::string& url, platform::UserGesture gesture);
  // Hands the address to the default application; opens no user gesture
  // started count against the page's limit.
  void openOutside(const std::string& url, platform::UserGesture gesture);
  // Counts a page panel that opens; the check box to stop the page's panels
  // when the page shows one after another.
  std::optional<platform::PanelCheckbox> openingPanel();
  void panelClosed();
  void checkCallsCanConnect();
  void receiveScriptMessage(const platform::ScriptMessage& message, platform::ScriptReply reply);
  void forgetDownload(const platform::Download* download);
  // An in-window message for what the desktop could not do.
  void tellUser(Text key, const std::string& subject);
  // The same as a notice in the window, asking nothing.
  void noticeUser(Text key, const std::string& subject = {},
                  std::optional<platform::NoticeAction> action = std::nullopt);
  // A finished download that no file manager showed: its name, and Open.
  void tellSaved(const std::string& path);

  platform::Platform& platform_;
  const Wording wording_;
  WebPolicy policy_;
  Company company_;
  std::shared_ptr<Notifier> notifier_;
  std::function<void()> bringForward_;
  std::function<void()> wantsSignIn_;
  NoticeHandler noticeHandler_;
  std::function<void()> callsUnavailable_;
  std::shared_ptr<platform::WebView> webView_;
  BrowserOpenLimit browserOpens_;
  PanelStreak panelStreak_;
  // The user stopped this page's panels; until the next page loads.
  bool panelsStopped_ = false;
  bool printOfferUp_ = false;  // the offer to stop stands in for a print dialog
  bool opened_ = false;
  // Every running download with the object that answers for it, by identity.
  std::map<const platform::Download*, std::shared_ptr<DownloadHandler>> downloads_;
  // The files of running downloads; shared with their handlers, which may
  // outlive this object.
  std::shared_ptr<DownloadClaims> downloadClaims_ = std::make_shared<DownloadClaims>();
};

}  // namespace holmvik
