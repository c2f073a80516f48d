#pragma once

// The calls whose form depends on the GTK the build finds: the newer call where the
// build has it, the older one on Debian 12's GTK 4.8. Each version check lives here
// once, so that both builds stay free of deprecation warnings.

#include <gtk/gtk.h>

namespace holmvik::gtk::compat {

inline void loadCss(GtkCssProvider* provider, const char* css) {
#if GTK_CHECK_VERSION(4, 12, 0)
  gtk_css_provider_load_from_string(provider, css);
#else
  gtk_css_provider_load_from_data(provider, css, -1);
#endif
}

}  // namespace holmvik::gtk::compat
