// Process entry: a GtkApplication that is unique on the session bus. The first
// launch starts the app; a second plain launch reopens its window, and a launch
// with a URL (the desktop's handler for the sign-in callback scheme) hands the
// URL to the running instance.

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "GtkActivation.h"
#include "GtkObjectRef.h"
#include "GtkPlatform.h"
#include "GtkRenderer.h"
#include "GtkSignalConnection.h"
#include "HolmvikMac/AppDelegate.h"
#include "MacCore/CompanyLookup.h"
#include "MacCore/DefaultsStore.h"
#include "MacCore/HttpSession.h"
#include "MacCore/LocalState.h"
#include "MacCore/Settings.h"
#ifdef HOLMVIK_TEST_PROBE
#include "TestProbe.h"
#endif

namespace {

using holmvik::gtk::GtkPlatform;

// The demo has an id of its own, so that it runs beside an installed app.
std::string applicationId(const holmvik::Settings& settings) {
  std::string id = HOLMVIK_APP_ID;
  if (settings.demo) id += ".Demo";
  return id;
}

// The process's one application: it starts the app on the first activation or
// open, and ends it when the main loop ends.
class App {
 public:
  App(GtkApplication* application, std::string id) : id_(std::move(id)) {
    using holmvik::gtk::SignalConnection;
    signals_.push_back(SignalConnection::make<&App::onStartup>(application, "startup", this));
    signals_.push_back(SignalConnection::make<&App::onActivate>(application, "activate", this));
    signals_.push_back(SignalConnection::make<&App::onOpen>(application, "open", this));
    signals_.push_back(SignalConnection::make<&App::onShutdown>(application, "shutdown", this));
  }

 private:
  void onStartup(GApplication* application) {
    // Closing the window only hides it; the process runs until Quit.
    g_application_hold(application);
    GtkPlatform::Options options;
    options.applicationId = id_;
    // Only demo builds trust an extra CA: the local service's throwaway one.
    if (holmvik::settings().demo) options.extraCaFile = holmvik::settings().extraCaFile;
    platform_ = std::make_unique<GtkPlatform>(GTK_APPLICATION(application), options);
#ifdef HOLMVIK_TEST_PROBE
    probe_ = holmvik::gtk::TestProbe::startFromEnvironment(*platform_);
#endif
  }

  void launch() {
    if (launched_) return;
    launched_ = true;
    auto defaults =
        std::make_shared<holmvik::FileDefaultsStore>(holmvik::FileDefaultsStore::defaultFile());
    delegate_ = holmvik::AppDelegate::make(
        *platform_, std::move(defaults), holmvik::CompanyLookup::defaultCacheFile(),
        std::make_shared<holmvik::LocalState>(holmvik::LocalState::defaultFolder()));
    delegate_->applicationDidFinishLaunching();
#ifdef HOLMVIK_TEST_PROBE
    if (probe_) {
      probe_->appNotifications = [this] {
        std::size_t pageIDs = 0;
        if (delegate_ && delegate_->notifier()) pageIDs = delegate_->notifier()->pageIDs().size();
        return nlohmann::json{{"pageIDs", pageIDs}};
      };
    }
#endif
  }

  void onActivate(GApplication*) {
    if (!launched_) {
      launch();
    } else {
      platform_->reopen();
    }
  }

  void onOpen(GApplication*, GFile** files, gint count, const gchar*) {
    launch();
    std::vector<std::string> urls;
    for (gint i = 0; i < count; ++i) {
      holmvik::gtk::GChars uri(g_file_get_uri(files[i]));
      if (uri) urls.emplace_back(uri.get());
    }
    platform_->open(urls);
  }

  void onShutdown(GApplication*) {
    // However the main loop ended: background threads are joined below, and a
    // transfer in flight must not keep them.
    holmvik::abortAllTransfers();
#ifdef HOLMVIK_TEST_PROBE
    probe_.reset();
#endif
    delegate_.reset();
    platform_.reset();
  }

  std::string id_;
  std::unique_ptr<GtkPlatform> platform_;
  std::shared_ptr<holmvik::AppDelegate> delegate_;
#ifdef HOLMVIK_TEST_PROBE
  std::unique_ptr<holmvik::gtk::TestProbe> probe_;
#endif
  bool launched_ = false;
  std::vector<holmvik::gtk::SignalConnection> signals_;
};

}  // namespace

int main(int argc, char** argv) {
  holmvik::gtk::chooseRenderer();
  const std::string id = applicationId(holmvik::settings());
  // The window class and the desktop entry's StartupWMClass are the app id.
  g_set_prgname(id.c_str());
  g_set_application_name("Holmvik");
  holmvik::gtk::GRef<GtkApplication> application(
      holmvik::gtk::activatingApplicationNew(id.c_str(), G_APPLICATION_HANDLES_OPEN));
  App app(application.get(), id);
  return g_application_run(G_APPLICATION(application.get()), argc, argv);
}
