/*
 * Carries a desktop activation token from the request that woke the application to the next window
 * it presents. The GtkApplication subclass stores the token before the request's signal is
 * emitted, and presentWindow() spends it once, keeping a copy for later reading.
 */
#include "support/Activation.h"

#include <string>

namespace {

std::string& pendingToken() {
  static std::string token;
  return token;
}

std::string& usedToken() {
  static std::string token;
  return token;
}

}  // namespace

G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(HolmvikApplication, holmvik_application, HOLMVIK, APPLICATION, GtkApplication)
G_END_DECLS

struct _HolmvikApplication {
  GtkApplication parent;
};

G_DEFINE_FINAL_TYPE(HolmvikApplication, holmvik_application, GTK_TYPE_APPLICATION)

// Runs before "activate" and "open" with the request's platform data.
static void holmvik_application_before_emit(GApplication* application, GVariant* platformData) {
  const char* token = nullptr;
  // The "&s" format borrows the string from the variant, so nothing is freed here;
  // setActivationToken() makes the copy.
  if (!g_variant_lookup(platformData, "activation-token", "&s", &token)) {
    g_variant_lookup(platformData, "desktop-startup-id", "&s", &token);
  }
  if (token && *token) holmvik::gtk::setActivationToken(token);
  G_APPLICATION_CLASS(holmvik_application_parent_class)->before_emit(application, platformData);
}

static void holmvik_application_class_init(HolmvikApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->before_emit = holmvik_application_before_emit;
}

static void holmvik_application_init(HolmvikApplication*) {}

namespace holmvik::gtk {

void setActivationToken(const char* token) {
  pendingToken() = token ? token : "";
}

void presentWindow(GtkWindow* window) {
  std::string& token = pendingToken();
  // Copied before the clearing below, and also when empty, so the record describes the latest
  // presentation.
  usedToken() = token;
  if (!token.empty()) {
    // Must precede the present call, which uses the id.
    gtk_window_set_startup_id(window, token.c_str());
    token.clear();
  }
  gtk_window_present(window);
}

const char* lastPresentationToken() {
  // The pointer is good only until the next presentWindow().
  return usedToken().c_str();
}

GtkApplication* activatingApplicationNew(const char* id, GApplicationFlags flags) {
  return GTK_APPLICATION(
      g_object_new(holmvik_application_get_type(), "application-id", id, "flags", flags, nullptr));
}

}  // namespace holmvik::gtk
