// Process entry: a GtkApplication that is unique on the session bus. The first
// launch starts the app; a second plain launch reopens its window, and a launch
// with a URL (the desktop's handler for the sign-in callback scheme) hands the
// URL to the running instance. `--background` (the autostart entry's) starts
// the app with no window, and does nothing while it already runs.

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HolmvikMac/AppDelegate.h"
#include "MacCore/AutostartEntry.h"
#include "MacCore/CompanyLookup.h"
#include "MacCore/DefaultsStore.h"
#include "MacCore/HttpSession.h"
#include "MacCore/LocalState.h"
#include "MacCore/Settings.h"
#include "Platform.h"
#include "support/Activation.h"
#include "support/GtkGl.h"
#include "support/ObjectRef.h"
#include "support/Renderer.h"
#include "support/SignalConnection.h"
#include "support/WebRenderer.h"
#ifdef HOLMVIK_TEST_PROBE
#include "TestProbe.h"
#endif

namespace {

using holmvik::gtk::Platform;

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
    signals_.push_back(SignalConnection::make<&App::handleLocalOptions>(
        application, "handle-local-options", this));
  }

  // The option a login start passes (see AutostartEntry), without its dashes.
  static constexpr const char* kBackground = holmvik::AutostartEntry::backgroundOption + 2;
  static constexpr const char* kVersion = "version";

 private:
  void onStartup(GApplication* application) {
    // Closing the window only hides it; the process runs until Quit.
    g_application_hold(application);
    Platform::Options options;
    options.applicationId = id_;
    // Only demo builds trust an extra CA: the local service's throwaway one.
    if (holmvik::settings().demo) options.extraCaFile = holmvik::settings().extraCaFile;
#ifdef HOLMVIK_TEST_PROBE
    // Tests say which release the app runs on.
    if (const char* file = g_getenv("HOLMVIK_TEST_OS_RELEASE")) options.osReleaseFile = file;
#endif
    platform_ = std::make_unique<Platform>(GTK_APPLICATION(application), options);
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
    delegate_->applicationDidFinishLaunching(background_
                                                 ? holmvik::AppDelegate::Launch::inBackground
                                                 : holmvik::AppDelegate::Launch::withWindow);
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

  // Options read in the launching process, before any instance is reached.
  gint handleLocalOptions(GApplication* application, GVariantDict* options) {
    if (g_variant_dict_contains(options, kVersion)) {
      const holmvik::Settings& settings = holmvik::settings();
      g_print("Holmvik %s (%s)\n", settings.version.c_str(), settings.build.c_str());
      return 0;
    }
    if (!g_variant_dict_contains(options, kBackground)) return -1;
    GError* raw = nullptr;
    const bool registered = g_application_register(application, nullptr, &raw);
    const holmvik::gtk::GErrorPtr error(raw);
    if (!registered) {
      g_printerr("%s\n", error ? error->message : "the app could not start");
      return 1;
    }
    // Already running: a login start leaves it as the user left it.
    if (g_application_get_is_remote(application)) return 0;
    background_ = true;
    return -1;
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
  std::unique_ptr<Platform> platform_;
  std::shared_ptr<holmvik::AppDelegate> delegate_;
#ifdef HOLMVIK_TEST_PROBE
  std::unique_ptr<holmvik::gtk::TestProbe> probe_;
#endif
  bool launched_ = false;
  bool background_ = false;
  std::vector<holmvik::gtk::SignalConnection> signals_;
};

}  // namespace

int main(int argc, char** argv) {
  holmvik::gtk::chooseRenderer();
#ifdef HOLMVIK_TEST_PROBE
  // Tests lay out a machine's graphics in a folder of their own.
  if (const char* root = g_getenv("HOLMVIK_TEST_SYSTEM_ROOT")) {
    holmvik::gtk::chooseWebRenderer(root);
  }
#endif
  holmvik::gtk::chooseWebRenderer();
  holmvik::gtk::chooseGtkGl();
  const std::string id = applicationId(holmvik::settings());
  // The window class and the desktop entry's StartupWMClass are the app id; only the
  // help, which ends the process before any window, names the command the user typed.
  const bool help = std::any_of(argv + 1, argv + argc, [](const char* arg) {
    return std::string_view(arg) == "-h" || std::string_view(arg).substr(0, 6) == "--help";
  });
  g_set_prgname(help ? "holmvik" : id.c_str());
  g_set_application_name("Holmvik");
  holmvik::gtk::GRef<GtkApplication> application(
      holmvik::gtk::activatingApplicationNew(id.c_str(), G_APPLICATION_HANDLES_OPEN));
  g_application_add_main_option(
      G_APPLICATION(application.get()), App::kBackground, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE,
      "Start with no window: notifications and the status icon only", nullptr);
  g_application_add_main_option(G_APPLICATION(application.get()), App::kVersion, 0,
                                G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE,
                                "Show the version and build, and end", nullptr);
  g_application_set_option_context_parameter_string(G_APPLICATION(application.get()), "[URL]");
  g_application_set_option_context_summary(
      G_APPLICATION(application.get()),
      "Your company's Holmvik workspace in a window of its own. A URL is the sign-in's "
      "callback, which the browser hands back.");
  App app(application.get(), id);
  return g_application_run(G_APPLICATION(application.get()), argc, argv);
}
