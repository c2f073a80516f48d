/*
 * Adds a CSS string to the default display at application priority, once per pointer: the set
 * compares addresses, not text.
 */
#include "GtkDisplayStyle.h"

#include <gtk/gtk.h>

#include <set>

#include "GtkObjectRef.h"

namespace holmvik::gtk {

void addDisplayStyle(const char* css) {
  static std::set<const char*> added;
  GdkDisplay* display = gdk_display_get_default();
  // The display is tested first, so a call made without one records nothing and can be repeated
  // later.
  if (!display || !added.insert(css).second) return;
  GRef<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace holmvik::gtk
