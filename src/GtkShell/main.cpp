// Process entry: a GtkApplication that is unique on the session bus. The first
// launch starts the app; a second plain launch reopens its window, and a launch
// with a URL (the desktop's handler for the sign-in callback scheme) hands the
// URL to the running instance. `--background` (the autostart entry's) starts
// the app with no window, and does nothing while it already runs.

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
#include "MacCore/AutostartEntry.h"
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

struct App {
  std::string id;
  std::unique_ptr<GtkPlatform> platform;
  std::shared_ptr<holmvik::AppDelegate> delegate;
#ifdef HOLMVIK_TEST_PROBE
  std::unique_ptr<holmvik::gtk::TestProbe> probe;
#endif
  bool launched = false;
  bool background = false;

  // Options read in the launching process, before any instance is reached.
  gint handleLocalOptions(GApplication* application, GVariantDict* options) {
    if (!g_variant_dict_contains(options, kBackground)) return -1;
    holmvik::gtk::GErrorPtr error;
    GError* raw = nullptr;
    const bool registered = g_application_register(application, nullptr, &raw);
    error.reset(raw);
    if (!registered) {
      g_printerr("%s\n", error ? error->message : "the app could not start");
      return 1;
    }
    // Already running: a login start leaves it as the user left it.
    if (g_application_get_is_remote(application)) return 0;
    background = true;
    return -1;
  }
  static constexpr const char* kBackground = holmvik::AutostartEntry::backgroundOption + 2;
  holmvik::gtk::SignalConnection localOptions;
};

void onStartup(GApplication* application, gpointer data) {
  auto* app = static_cast<App*>(data);
  // Closing the window only hides it; the process runs until Quit.
  g_application_hold(application);
  GtkPlatform::Options options;
  options.applicationId = app->id;
  // Only demo builds trust an extra CA: the local service's throwaway one.
  if (holmvik::settings().demo) options.extraCaFile = holmvik::settings().extraCaFile;
  app->platform = std::make_unique<GtkPlatform>(GTK_APPLICATION(application), options);
#ifdef HOLMVIK_TEST_PROBE
  app->probe = holmvik::gtk::TestProbe::startFromEnvironment(*app->platform);
#endif
}

void launch(App* app) {
  if (app->launched) return;
  app->launched = true;
  auto defaults =
      std::make_shared<holmvik::FileDefaultsStore>(holmvik::FileDefaultsStore::defaultFile());
  app->delegate = holmvik::AppDelegate::make(
      *app->platform, std::move(defaults), holmvik::CompanyLookup::defaultCacheFile(),
      std::make_shared<holmvik::LocalState>(holmvik::LocalState::defaultFolder()));
  app->delegate->applicationDidFinishLaunching(app->background
                                                   ? holmvik::AppDelegate::Launch::inBackground
                                                   : holmvik::AppDelegate::Launch::withWindow);
#ifdef HOLMVIK_TEST_PROBE
  if (app->probe) {
    app->probe->appNotifications = [app] {
      std::size_t pageIDs = 0;
      if (app->delegate && app->delegate->notifier()) {
        pageIDs = app->delegate->notifier()->pageIDs().size();
      }
      return nlohmann::json{{"pageIDs", pageIDs}};
    };
  }
#endif
}

void onActivate(GApplication*, gpointer data) {
  auto* app = static_cast<App*>(data);
  if (!app->launched) {
    launch(app);
  } else {
    app->platform->reopen();
  }
}

void onOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer data) {
  auto* app = static_cast<App*>(data);
  launch(app);
  std::vector<std::string> urls;
  for (gint i = 0; i < count; ++i) {
    holmvik::gtk::GChars uri(g_file_get_uri(files[i]));
    if (uri) urls.emplace_back(uri.get());
  }
  app->platform->open(urls);
}

void onShutdown(GApplication*, gpointer data) {
  auto* app = static_cast<App*>(data);
  // However the main loop ended: background threads are joined below, and a
  // transfer in flight must not keep them.
  holmvik::abortAllTransfers();
#ifdef HOLMVIK_TEST_PROBE
  app->probe.reset();
#endif
  app->delegate.reset();
  app->platform.reset();
}

}  // namespace

int main(int argc, char** argv) {
  holmvik::gtk::chooseRenderer();
  App app;
  app.id = applicationId(holmvik::settings());
  // The window class and the desktop entry's StartupWMClass are the app id.
  g_set_prgname(app.id.c_str());
  g_set_application_name("Holmvik");
  holmvik::gtk::GRef<GtkApplication> application(
      holmvik::gtk::activatingApplicationNew(app.id.c_str(), G_APPLICATION_HANDLES_OPEN));
  g_application_add_main_option(
      G_APPLICATION(application.get()), App::kBackground, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE,
      "Start with no window: notifications and the status icon only", nullptr);
  app.localOptions = holmvik::gtk::SignalConnection::make<&App::handleLocalOptions>(
      application.get(), "handle-local-options", &app);
  g_signal_connect(application.get(), "startup", G_CALLBACK(onStartup), &app);
  g_signal_connect(application.get(), "activate", G_CALLBACK(onActivate), &app);
  g_signal_connect(application.get(), "open", G_CALLBACK(onOpen), &app);
  g_signal_connect(application.get(), "shutdown", G_CALLBACK(onShutdown), &app);
  return g_application_run(G_APPLICATION(application.get()), argc, argv);
}
