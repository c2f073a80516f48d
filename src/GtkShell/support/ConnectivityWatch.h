#pragma once

#include <gio/gio.h>

#include <functional>
#include <vector>

#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// Tells when the network comes back (GLib's network monitor) and when the
// computer wakes from suspend (logind's PrepareForSleep on the system bus).
// Without a system bus or logind only the network is watched. Main thread.
class ConnectivityWatch {
 public:
  struct Handlers {
    std::function<void()> networkBack;  // the monitor reports a network (again)
    std::function<void()> networkLost;
    std::function<void()> sleeping;
    std::function<void()> resumed;
  };
  explicit ConnectivityWatch(Handlers handlers);
  ~ConnectivityWatch();
  ConnectivityWatch(const ConnectivityWatch&) = delete;
  ConnectivityWatch& operator=(const ConnectivityWatch&) = delete;

  static bool networkAvailable();

 private:
  void onNetworkChanged(GNetworkMonitor*, gboolean);
  void onNetworkNotify(GNetworkMonitor*, GParamSpec*);
  void networkChanged();
  void subscribe(GDBusConnection* system);
  static void onPrepareForSleep(GDBusConnection*, const gchar* sender, const gchar* path,
                                const gchar* interface, const gchar* signal, GVariant* parameters,
                                gpointer self);

  Handlers handlers_;
  GRef<GCancellable> cancellable_;
  GRef<GDBusConnection> system_;
  guint sleepSubscription_ = 0;
  std::vector<SignalConnection> network_;
};

}  // namespace holmvik::gtk
