/*
 * Turns network monitor signals and logind's sleep signal into calls of the owner's handlers. The
 * constructor connects to the monitor at once but asks for the system bus asynchronously, and
 * subscribe() adds the sleep signal when the bus arrives. The network signals meet in
 * networkChanged(), which asks the monitor for its present state. The state at the start is not
 * reported; networkAvailable() answers that.
 */
#include "support/ConnectivityWatch.h"

#include <utility>

namespace holmvik::gtk {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

}  // namespace

ConnectivityWatch::ConnectivityWatch(Handlers handlers)
    : handlers_(std::move(handlers)), cancellable_(g_cancellable_new()) {
  // NetworkManager's monitor only notifies its properties; the others (netlink)
  // say "network-changed". Either way the monitor's availability is the answer.
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  network_.push_back(SignalConnection::make<&ConnectivityWatch::onNetworkChanged>(
      monitor, "network-changed", this));
  for (const char* property : {"notify::network-available", "notify::connectivity"}) {
    network_.push_back(
        SignalConnection::make<&ConnectivityWatch::onNetworkNotify>(monitor, property, this));
  }
  // The callback holds its own reference to the cancellable, because it may have to query it after
  // the watch is gone. It touches `this` only once that check has passed.
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), &asyncTrampoline,
            asyncData([this, cancellable = cancellable_](GObject*, GAsyncResult* result) {
              GError* failed = nullptr;
              // The result is collected before the cancellation check, so a connection that
              // arrives late is still released.
              GRef<GDBusConnection> system(g_bus_get_finish(result, &failed));
              GErrorPtr error(failed);
              // A shared bus may complete after the watch ended, cancelled or not.
              if (g_cancellable_is_cancelled(cancellable.get())) return;
              if (!system) return;  // no system bus: the network alone
              subscribe(system.get());
            }));
}

ConnectivityWatch::~ConnectivityWatch() {
  g_cancellable_cancel(cancellable_.get());
  // Both are unset if the bus never came. Otherwise the subscription holds a bare `this` and has
  // to end here.
  if (system_ && sleepSubscription_) {
    g_dbus_connection_signal_unsubscribe(system_.get(), sleepSubscription_);
  }
}

bool ConnectivityWatch::networkAvailable() {
  return g_network_monitor_get_network_available(g_network_monitor_get_default());
}

void ConnectivityWatch::subscribe(GDBusConnection* system) {
  system_ = retain(system);
  // logind's own signal only: the bus matches the well-known name to its owner.
  sleepSubscription_ = g_dbus_connection_signal_subscribe(
      system_.get(), kLogind, kLogindManager, "PrepareForSleep", kLogindPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &ConnectivityWatch::onPrepareForSleep, this, nullptr);
}

void ConnectivityWatch::onNetworkChanged(GNetworkMonitor*, gboolean) {
  networkChanged();
}

void ConnectivityWatch::onNetworkNotify(GNetworkMonitor*, GParamSpec*) {
  networkChanged();
}

// One change can raise several signals, for instance both notify::network-available and
// notify::connectivity, so the same handler may run twice in a row and must bear repeats. Unset
// handlers are skipped.
void ConnectivityWatch::networkChanged() {
  const auto& handler = networkAvailable() ? handlers_.networkBack : handlers_.networkLost;
  if (handler) handler();
}

void ConnectivityWatch::onPrepareForSleep(GDBusConnection*, const gchar*, const gchar*,
                                          const gchar*, const gchar*, GVariant* parameters,
                                          gpointer self) {
  // Unpacking needs the exact type. The signal carries (true) before suspend, which calls
  // sleeping, and (false) after waking, which calls resumed.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  // "b" writes a gboolean, which is as wide as an int; a C++ bool would be too small for it.
  gboolean goingToSleep = FALSE;
  g_variant_get(parameters, "(b)", &goingToSleep);
  auto& handlers = static_cast<ConnectivityWatch*>(self)->handlers_;
  const auto& handler = goingToSleep ? handlers.sleeping : handlers.resumed;
  if (handler) handler();
}

}  // namespace holmvik::gtk
