#pragma once

// What the test probe reads of the widget tree: widgets are found by their
// name, and described as JSON for the tests.

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace holmvik::gtk::probe {

// A widget and its children, with their texts, state and bounds in `window`.
nlohmann::json node(GtkWidget* widget, GtkWidget* window);
std::vector<GtkWidget*> toplevels();
// The widget named `id` at or below `widget`, if any.
GtkWidget* findNamed(GtkWidget* widget, const std::string& id);
// Across all windows; mapped widgets win over hidden ones of the same name.
GtkWidget* findWidget(const std::string& id);
nlohmann::json error(const std::string& message);

}  // namespace holmvik::gtk::probe
