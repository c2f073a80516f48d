#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HolmvikMac/SignInSheet.h"
#include "HolmvikMac/StartModel.h"
#include "HolmvikMac/WebController.h"
#include "MacCore/AppBuild.h"
#include "MacCore/AppMemory.h"
#include "MacCore/Company.h"
#include "MacCore/CompanyLookup.h"
#include "MacCore/DefaultsStore.h"
#include "MacCore/HttpSession.h"
#include "MacCore/LocalState.h"
#include "MacCore/PageZoom.h"
#include "MacCore/Wording.h"
#include "Platform/Platform.h"

namespace holmvik {

class Notifier;

// Owns the main window and decides what it shows: the start screen or the
// company's workspace. Drives the first run (lookup, remembering the company,
// sign-in) and the change of company. Main thread only. Create it with make():
// every callback it hands out refers back to it weakly.
class MainWindowController : public std::enable_shared_from_this<MainWindowController> {
 public:
  // Blocking: from a typed e-mail to an answer. Runs off the main thread.
  using Lookup = std::function<CompanyLookup::Answer(const std::string& email)>;
  // Called once when an asynchronous operation has ended.
  using Done = platform::Completion<void()>;

  static constexpr const char* windowTitle = "Holmvik";
  static constexpr const char* frameAutosaveName = "HolmvikMain";

  // Makes the window (not shown) and connects the start model's callbacks.
  // Lookups keep their answers in `answerCache`, a file the backend chooses;
  // zoom levels and an unfinished change of company live in `state`.
  static std::shared_ptr<MainWindowController> make(platform::Platform& platform, Wording wording,
                                                    std::shared_ptr<Notifier> notifier,
                                                    std::shared_ptr<DefaultsStore> defaults,
                                                    std::filesystem::path answerCache,
                                                    std::shared_ptr<LocalState> state);
  MainWindowController(platform::Platform& platform, Wording wording,
                       std::shared_ptr<Notifier> notifier, std::shared_ptr<DefaultsStore> defaults,
                       std::filesystem::path answerCache, std::shared_ptr<LocalState> state);

  // The remembered company's workspace, else the start screen. Call once:
  // the start screen after the window was first shown. `begun` runs once the
  // workspace's load has been handed to the engine, or at once for the start
  // screen.
  void launch(Done begun = {});
  // Shows the window to the user: restored, key and in front.
  void bringForward();
  // Forgets the company, shuts the page down (its panels, notifications and
  // the window's messages with it) and removes all website data. The start
  // screen shows at once, signing out; the e-mail step shows again (the typed
  // e-mail kept) only once the company is forgotten on disk and the data is
  // gone. Until then the removal is tried again, sooner on a second call, and
  // after a failure the start screen says why. A marker
  // in the local state outlives the run, so that the next launch finishes the
  // change before it shows any workspace. `done` runs once it has finished.
  void changeCompany(Done done = {});
  // True from a change of company until it has finished.
  bool leaving() const { return leaving_; }

  // The first wait before a failed change of company is tried again; each
  // further failure doubles it, up to the longest.
  static constexpr std::chrono::milliseconds firstLeaveRetry{1000};
  static constexpr std::chrono::milliseconds longestLeaveRetry{30000};

  void showStart();
  void showWeb(const Company& company, WebController::Load load, Done begun = {});
  // Looks the company up off the main thread and applies the answer.
  void findCompany(const std::string& email, Done done = {});
  // Runs one sign-in for the remembered company.
  void runSignIn(Done done = {});

  enum class Zoom { in, out, actualSize };
  // Zooms the shown workspace one step and remembers the factor for its
  // company; does nothing while there is no workspace.
  void zoom(Zoom change);
  // Hands the shown workspace's address to the default browser; does nothing
  // while there is no workspace.
  void openInBrowser();

  // A new lookup object for every call, over the shared session through the
  // system's proxy, and the given answer cache. Blocking.
  static CompanyLookup::Answer lookup(const std::string& email, const AppBuild& build,
                                      const std::filesystem::path& answerCache,
                                      const std::shared_ptr<platform::ProxyResolver>& proxies);

  const std::shared_ptr<platform::Window>& window() const { return window_; }
  const std::shared_ptr<StartModel>& start() const { return start_; }
  const std::shared_ptr<WebController>& web() const { return web_; }
  const std::shared_ptr<SignInSheet>& signIn() const { return signIn_; }
  AppMemory& memory() { return memory_; }
  const AppBuild& build() const { return build_; }

  // What findCompany asks; the real lookup unless a test replaces it.
  Lookup lookupCompany;
  // Blocking, off the main thread, no network: the lookup's one-off costs,
  // paid once the user starts typing rather than after Continue.
  std::function<void()> warmUpLookup;
  // Sends the sign-in's redeem request; none means the shared session.
  std::shared_ptr<HttpTransport> signInTransport;
  // Called after the user closed (hid) the window.
  std::function<void()> onWindowClosed;

 private:
  // A lookup or sign-in as the user started it: `ticket` says which came
  // last, `epoch` in which change of company it counts towards busy.
  struct Operation {
    std::uint64_t ticket = 0;
    std::uint64_t epoch = 0;
  };
  std::shared_ptr<Operation> newOperation();
  void attach();
  void looked(const std::shared_ptr<Operation>& operation, const CompanyLookup::Answer& answer);
  void apply(const CompanyLookup::Answer& answer);
  void mayInstall(const std::shared_ptr<Operation>& operation, const Company& company,
                  platform::UniqueFunction<void(bool)> proceed);
  void signedIn(const std::shared_ptr<Operation>& operation,
                const std::shared_ptr<SignInSheet>& sheet, const Company& company,
                const SignInSheet::Result& result);
  void applySignIn(const Company& company, const SignInSheet::Result& result);
  // Runs `task` once the change of company under way has finished; at once
  // when none is.
  void afterLeaving(platform::UniqueFunction<void()> task);
  void wantsSignIn();
  void warmUpOnFirstEdit();
  void callsUnavailable();

  // A lookup or sign-in ends busy only while no change of company has come
  // between: one left behind by a change still applies its answer, but does
  // not end the newer operation that owns busy now.
  void started();
  void ended(std::uint64_t epoch);
  void shutPageDown();
  void tryToLeave();
  void leaveTried(bool left);

  platform::Platform& platform_;
  const Wording wording_;
  std::shared_ptr<Notifier> notifier_;
  AppMemory memory_;
  std::shared_ptr<LocalState> state_;
  PageZoom pageZoom_;
  bool warmedUp_ = false;
  std::uint64_t epoch_ = 0;  // one more for every change of company
  // The newest lookup or sign-in the user started: an older one's answer
  // that comes later is dropped, so the user's newer choice wins.
  std::uint64_t latest_ = 0;
  // What waits for the change of company under way to finish.
  std::vector<platform::UniqueFunction<void()>> afterLeave_;
  // A sign-in put its cookies in while the data was being removed: the
  // removal runs once more before the change counts as finished.
  bool removeAgain_ = false;
  std::size_t running_ = 0;  // lookups and sign-ins started in this epoch
  bool leaving_ = false;
  bool leaveUnderWay_ = false;  // a removal has been asked for and not answered
  platform::Dispatcher::TimerId leaveRetry_ = 0;
  std::chrono::milliseconds leaveBackoff_ = firstLeaveRetry;
  std::vector<Done> leftDone_;  // the callers waiting for the change to finish
  // The message that calls cannot work here is shown once per run.
  bool callsNoticeShown_ = false;
  const AppBuild build_;
  std::shared_ptr<StartModel> start_;
  std::shared_ptr<WebController> web_;
  std::shared_ptr<SignInSheet> signIn_;
  std::shared_ptr<platform::Window> window_;
};

}  // namespace holmvik
