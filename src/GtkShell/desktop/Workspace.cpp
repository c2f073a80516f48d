/*
 * Answers the app's questions to the desktop: opening links, showing files, naming the computer
 * and finding folders. Launches and D-Bus calls run asynchronously and report through callbacks on
 * the main loop, while folders and names are answered at once. The pretty host name is fetched
 * when the object is made; until it arrives, computerName gives the plain one. mutex_ guards that
 * name and the temporary folder, the two values filled in after construction.
 */
#include "desktop/Workspace.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "MacCore/Wording.h"
#include "ShellCore/EngineUpdates.h"

namespace holmvik::gtk {

namespace {
constexpr int kHostnameTimeoutMs = 1000;
constexpr int kFileManagerTimeoutMs = 3000;

// Gives a percent-encoded file URI, or an empty string when GIO has none to give.
std::string fileUri(const std::string& path) {
  GRef<GFile> file(g_file_new_for_path(path.c_str()));
  GChars uri(g_file_get_uri(file.get()));
  return uri ? uri.get() : std::string();
}
}  // namespace

namespace {

// The first file that can be read decides, even if it says nothing useful; later ones are tried
// only when reading fails. A given path replaces the two standard places, with no falling back to
// them.
platform::WebEngineUpdates readEngineUpdates(const std::string& osReleaseFile) {
  const std::vector<std::string> files =
      osReleaseFile.empty() ? std::vector<std::string>{"/etc/os-release", "/usr/lib/os-release"}
                            : std::vector<std::string>{osReleaseFile};
  for (const auto& file : files) {
    gchar* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(file.c_str(), &raw, &length, nullptr)) continue;
    const GChars text(raw);
    return shell::webEngineUpdates(std::string_view(text.get(), length));
  }
  return platform::WebEngineUpdates::received;  // a system that does not say
}

}  // namespace

Workspace::Workspace(GDBusConnection* sessionBus, const std::string& osReleaseFile)
    : sessionBus_(retain(sessionBus)),
      cancellable_(g_cancellable_new()),
      engineUpdates_(readEngineUpdates(osReleaseFile)) {
  fetchPrettyHostname();
}

// The host name callbacks hold a bare `this`. Once cancelled, their finish calls report an error,
// and they return before touching a member.
Workspace::~Workspace() {
  g_cancellable_cancel(cancellable_.get());
}

void Workspace::launchDefault(const std::string& uri, UniqueFunction<void(bool)> done) {
  GdkDisplay* display = gdk_display_get_default();
  GRef<GdkAppLaunchContext> context(display ? gdk_display_get_app_launch_context(display)
                                            : nullptr);
  // No cancellable is passed, so a launch under way outlives this object; its callback holds only
  // `done`. The reason for a failure is dropped and reported as false.
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr, nullptr,
      &asyncTrampoline, asyncData([done = std::move(done)](GObject*, GAsyncResult* result) mutable {
        const bool ok = g_app_info_launch_default_for_uri_finish(result, nullptr);
        if (done) done(ok);
      }));
}

void Workspace::openURL(const std::string& url, platform::Completion<void(bool)> done) {
  launchDefault(url, [done = std::move(done)](bool opened) mutable { done(opened); });
}

void Workspace::revealFile(const std::string& path, platform::Completion<void(bool)> done) {
  const std::string uri = fileUri(path);
  if (uri.empty()) return done(false);
  const std::string folder = fileUri(std::filesystem::path(path).parent_path().string());
  auto openFolder = [folder](platform::Completion<void(bool)> answer) {
    launchDefault(folder, [answer = std::move(answer)](bool shown) mutable { answer(shown); });
  };
  if (!sessionBus_) return openFolder(std::move(done));
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.c_str());
  g_dbus_connection_call(
      sessionBus_.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, cancellable_.get(), &asyncTrampoline,
      asyncData([openFolder, done = std::move(done)](GObject* source,
                                                     GAsyncResult* result) mutable {
        GErrorPtr error;
        GError* raw = nullptr;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        error.reset(raw);
        if (reply) return done(true);
        // Shutting down: the answer no longer matters.
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        // No file manager on the bus: open the folder instead.
        openFolder(std::move(done));
      }));
}

void Workspace::announceDownloadFinished(const std::string& path) {
  const std::string uri = fileUri(path);
  if (!uri.empty()) gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.c_str());
}

std::vector<std::string> Workspace::preferredLanguages() const {
  return preferredLanguagesFromEnvironment([](const char* name) { return std::getenv(name); });
}

void Workspace::fetchPrettyHostname() {
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), &asyncTrampoline,
            asyncData([this](GObject*, GAsyncResult* result) {
              GError* failed = nullptr;
              GRef<GDBusConnection> system(g_bus_get_finish(result, &failed));
              GErrorPtr error(failed);
              if (!system || isCancelled(error)) return;
              g_dbus_connection_call(
                  system.get(), "org.freedesktop.hostname1", "/org/freedesktop/hostname1",
                  "org.freedesktop.DBus.Properties", "Get",
                  g_variant_new("(ss)", "org.freedesktop.hostname1", "PrettyHostname"),
                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kHostnameTimeoutMs,
                  cancellable_.get(), &asyncTrampoline,
                  asyncData([this](GObject* source, GAsyncResult* reply) {
                    GError* failure = nullptr;
                    GVariantPtr value(
                        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), reply, &failure));
                    GErrorPtr owned(failure);
                    if (!value || isCancelled(owned)) return;
                    GVariantPtr inner;
                    GVariant* raw = nullptr;
                    // Get wraps the property in a variant, so "(v)" checks only the wrapper; the
                    // type inside is tested separately before it is read as a string.
                    g_variant_get(value.get(), "(v)", &raw);
                    inner.reset(raw);
                    if (!inner || !g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_STRING)) return;
                    const std::string name = g_variant_get_string(inner.get(), nullptr);
                    // An empty name means that none is set. Storing it would hide the plain host
                    // name in computerName.
                    if (name.empty()) return;
                    std::lock_guard lock(mutex_);
                    prettyHostname_ = name;
                  }));
            }));
}

// The answer can change during a run, from the plain host name to the pretty one once that has
// arrived.
std::optional<std::string> Workspace::computerName() const {
  {
    std::lock_guard lock(mutex_);
    if (prettyHostname_) return prettyHostname_;
  }
  const char* host = g_get_host_name();
  if (!host || !*host) return std::nullopt;
  return std::string(host);
}

// Creates the folder if need be, so a path that is returned was a directory at that moment.
// nullopt means it could not be made.
std::optional<std::string> Workspace::downloadsFolder() const {
  std::filesystem::path folder;
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) {
    folder = dir;
  } else {
    folder = std::filesystem::path(g_get_home_dir()) / "Downloads";
  }
  // A folder the user already has keeps its mode. One made here holds only the
  // company's files so far, so only the user may enter it.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return std::nullopt;
  // The overload with an error code turns a failed check into "not a directory" instead of an
  // exception.
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  return folder.string();
}

std::string Workspace::temporaryFolder() const {
  // Held while the folder is made, so that two threads asking at once get the same one.
  std::lock_guard lock(mutex_);
  if (privateTemporary_.empty()) {
    // Made once per run, mode 0700: the shared temporary folder is readable by
    // everyone, this one only by the user.
    GChars made(g_dir_make_tmp("holmvik-downloads-XXXXXX", nullptr));
    // If making it fails, the shared temporary folder is remembered instead, and later calls do
    // not try again.
    privateTemporary_ = made ? made.get() : g_get_tmp_dir();
  }
  return privateTemporary_;
}

}  // namespace holmvik::gtk
