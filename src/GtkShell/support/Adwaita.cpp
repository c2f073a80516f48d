/*
 * Starts libadwaita and builds the app's about box and its plain-text toasts. The preprocessor
 * picks the form of each call from the headers the build finds, so a change to one branch usually
 * needs its twin in the other. adwaitaIsDark() reads the same default style manager that
 * startAdwaita() sets up.
 */
#include "support/Adwaita.h"

#include "support/ObjectRef.h"

namespace holmvik::gtk {

// Repeated calls return at the flag, so a later one cannot set the colour scheme back.
void startAdwaita() {
  static bool started = false;
  if (started) return;
  started = true;
  adw_init();
  // Follows the desktop's setting (the settings portal, else light) and changes
  // with it. libadwaita hands the choice on to GTK's own dark-theme setting,
  // from which the web engine answers prefers-color-scheme.
  adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
}

bool adwaitaIsDark() {
  return adw_style_manager_get_dark(adw_style_manager_get_default());
}

void showAboutWindow(GtkWindow* parent, const AboutInfo& about) {
#if ADW_CHECK_VERSION(1, 5, 0)
  AdwDialog* dialog = adw_about_dialog_new();
  AdwAboutDialog* details = ADW_ABOUT_DIALOG(dialog);
  adw_about_dialog_set_application_name(details, about.name.c_str());
  adw_about_dialog_set_application_icon(details, about.iconName.c_str());
  adw_about_dialog_set_version(details, about.version.c_str());
  adw_about_dialog_set_developer_name(details, about.developer.c_str());
  // The licence is the app's own text, so the type is custom and not one of GTK's predefined
  // licences.
  adw_about_dialog_set_license_type(details, GTK_LICENSE_CUSTOM);
  adw_about_dialog_set_license(details, about.licence.c_str());
  if (!about.comments.empty()) adw_about_dialog_set_comments(details, about.comments.c_str());
  adw_dialog_present(dialog, GTK_WIDGET(parent));
#else
  GtkWidget* window = adw_about_window_new();
  AdwAboutWindow* details = ADW_ABOUT_WINDOW(window);
  gtk_widget_set_name(window, "about");
  adw_about_window_set_application_name(details, about.name.c_str());
  adw_about_window_set_application_icon(details, about.iconName.c_str());
  adw_about_window_set_version(details, about.version.c_str());
  adw_about_window_set_developer_name(details, about.developer.c_str());
  adw_about_window_set_license_type(details, GTK_LICENSE_CUSTOM);
  adw_about_window_set_license(details, about.licence.c_str());
  if (!about.comments.empty()) adw_about_window_set_comments(details, about.comments.c_str());
  gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  // Joining the parent's application puts the app's actions within reach of this window. A null
  // parent, or one without an application, leaves the window on its own.
  if (GtkApplication* application = parent ? gtk_window_get_application(parent) : nullptr) {
    gtk_window_set_application(GTK_WINDOW(window), application);
  }
  gtk_window_present(GTK_WINDOW(window));
#endif
}

AdwToast* plainToastNew(const std::string& title) {
#if ADW_CHECK_VERSION(1, 4, 0)
  AdwToast* toast = adw_toast_new(title.c_str());
  // Markup is on in a new toast, so it is switched off before the caller gets it; otherwise a
  // title such as "R&D" would be parsed.
  adw_toast_set_use_markup(toast, FALSE);
  return toast;
#else
  // Before 1.4 a toast's title is always markup.
  GChars escaped(g_markup_escape_text(title.c_str(), -1));
  // Escaping gives the same result on screen: "R&D" is passed as "R&amp;D" and drawn as "R&D".
  return adw_toast_new(escaped.get());
#endif
}

// From 1.4 on this relies on the toast coming from plainToastNew(), which turned its markup off.
// Before that the title is escaped again on each change, so callers pass the raw text in both
// cases.
void setPlainToastTitle(AdwToast* toast, const std::string& title) {
#if ADW_CHECK_VERSION(1, 4, 0)
  adw_toast_set_title(toast, title.c_str());
#else
  GChars escaped(g_markup_escape_text(title.c_str(), -1));
  adw_toast_set_title(toast, escaped.get());
#endif
}

// The answer comes from the headers the build used, not from the library loaded at run time.
bool toastsAreAnnounced() {
#if ADW_CHECK_VERSION(1, 7, 0)
  return true;
#else
  return false;
#endif
}

}  // namespace holmvik::gtk
