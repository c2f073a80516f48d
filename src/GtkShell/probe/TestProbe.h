#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/WebView.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

class Platform;

// The end-to-end test probe: when HOLMVIK_TEST_PROBE names a Unix socket path,
// the app listens there (mode 0600) for JSON-line commands that read the
// widget tree, the menus and the app's state, run a script in the web view,
// press buttons, set texts, answer the open modal panel and quit. Everything
// runs on the main thread. Builds without the probe compile none of this.
class TestProbe {
 public:
  // None when the variable is unset or the socket cannot be made.
  static std::unique_ptr<TestProbe> startFromEnvironment(Platform& platform);

  TestProbe(Platform& platform, std::string path, GRef<GSocketService> service);
  ~TestProbe();

  TestProbe(const TestProbe&) = delete;
  TestProbe& operator=(const TestProbe&) = delete;

  // Set by the process entry once the app logic runs: what the app logic keeps,
  // for the "notifications" command.
  std::function<nlohmann::json()> appNotifications;

  // The commands, one named handler each (TestProbeCommands.cpp).
  using Reply = std::function<void(const nlohmann::json&)>;
  void cmdTree(const nlohmann::json& request, const Reply& reply);
  void cmdMenu(const nlohmann::json& request, const Reply& reply);
  void cmdState(const nlohmann::json& request, const Reply& reply);
  void cmdEval(const nlohmann::json& request, const Reply& reply);
  void cmdActivate(const nlohmann::json& request, const Reply& reply);
  void cmdSetText(const nlohmann::json& request, const Reply& reply);
  void cmdPanel(const nlohmann::json& request, const Reply& reply);
  void cmdMarks(const nlohmann::json& request, const Reply& reply);
  void cmdMockCapture(const nlohmann::json& request, const Reply& reply);
  void cmdNotifications(const nlohmann::json& request, const Reply& reply);
  void cmdWindow(const nlohmann::json& request, const Reply& reply);
  void cmdZoom(const nlohmann::json& request, const Reply& reply);
  void cmdPrintToFile(const nlohmann::json& request, const Reply& reply);
  void cmdAction(const nlohmann::json& request, const Reply& reply);
  void cmdWebViews(const nlohmann::json& request, const Reply& reply);
  void cmdQuit(const nlohmann::json& request, const Reply& reply);
  void cmdSpelling(const nlohmann::json& request, const Reply& reply);
  void cmdCloseWindow(const nlohmann::json& request, const Reply& reply);

 private:
  struct Client;

  gboolean onIncoming(GSocketService* service, GSocketConnection* connection, GObject* source);
  void readNext(const std::shared_ptr<Client>& client);
  void handle(const std::string& line, const Reply& reply);

  nlohmann::json tree() const;
  nlohmann::json menu() const;
  nlohmann::json state() const;
  nlohmann::json activate(const std::string& id) const;
  nlohmann::json setText(const std::string& id, const std::string& text) const;
  void eval(const std::string& script, Reply reply);
  nlohmann::json notifications() const;
  nlohmann::json window(const std::string& action) const;

  // When the app's first window was first painted, in ms since the epoch: the
  // benchmarks' start mark, taken the way the bare baseline takes its own. And
  // when the start view's sign-in step was first painted: the lookup's end
  // mark, free of any polling load on the main thread.
  void watchForFirstFrame();
  void onToplevelsChanged(GListModel* list, guint position, guint removed, guint added);
  void onWindowRealized(GtkWidget* window);
  void onAfterPaint(GdkFrameClock* clock);

  Platform& platform_;
  std::string path_;
  GRef<GSocketService> service_;
  GRef<GCancellable> cancellable_;
  std::set<std::shared_ptr<Client>> clients_;
  // Every web view the window has shown, so a test can see that none outlives
  // its page (after a change of company, say).
  std::vector<std::weak_ptr<platform::WebView>> shownWebViews_;
  void noteShownWebView();
  GRef<GListModel> toplevels_;
  GtkWidget* firstWindow_ = nullptr;
  std::optional<double> firstFrame_;
  std::optional<double> signInShown_;
  // The sign-in mark is taken or will never be: painting is no longer watched.
  bool signInSeen_ = false;
  SignalConnection incoming_;
  SignalConnection toplevelsChanged_;
  SignalConnection windowRealized_;
  SignalConnection afterPaint_;
};

}  // namespace holmvik::gtk
