#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace holmvik::e2e {

// Records every com.canonical.Unity.LauncherEntry Update signal on the test's
// session bus, as a dock does. The signals are read on the test's thread,
// whenever updates() is asked.
class LauncherEntryListener {
 public:
  struct Update {
    std::string appUri;
    std::string path;  // the sender's object path
    std::int64_t count = -1;
    bool countVisible = false;
  };

  explicit LauncherEntryListener(const std::string& busAddress);
  LauncherEntryListener(const LauncherEntryListener&) = delete;
  LauncherEntryListener& operator=(const LauncherEntryListener&) = delete;
  ~LauncherEntryListener();

  std::vector<Update> updates();
  // The counts of the updates so far, in order.
  std::vector<std::int64_t> counts();

 private:
  static void onSignal(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                       const gchar*, GVariant* parameters, gpointer data);

  GMainContext* context_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  guint subscription_ = 0;
  std::vector<Update> updates_;
};

}  // namespace holmvik::e2e
