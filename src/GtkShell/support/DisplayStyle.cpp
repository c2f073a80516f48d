/*
 * Installs the app's CSS on the default display through one provider per sheet.
 */
#include "support/DisplayStyle.h"

#include <gtk/gtk.h>

#include <set>

#include "support/ObjectRef.h"

namespace holmvik::gtk {

namespace {
// GTK 4.12 takes the style sheet as a string and deprecates the older call.
void loadCss(GtkCssProvider* provider, const char* css) {
#if GTK_CHECK_VERSION(4, 12, 0)
  gtk_css_provider_load_from_string(provider, css);
#else
  gtk_css_provider_load_from_data(provider, css, -1);
#endif
}
}  // namespace

void addDisplayStyle(const char* css) {
  // Sheets are told apart by address, not by text, so callers should pass strings that live as
  // long as the process, such as literals.
  static std::set<const char*> added;
  GdkDisplay* display = gdk_display_get_default();
  // The display is tested first, so a call made too early is not recorded and can be repeated.
  if (!display || !added.insert(css).second) return;
  GRef<GtkCssProvider> provider(gtk_css_provider_new());
  loadCss(provider.get(), css);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace holmvik::gtk
