#pragma once

// The one way the backend connects to a GObject signal: a handler made from a
// member function, owned by the object whose member it calls. Destroying the
// connection disconnects the handler, so a signal can never reach an owner
// that is gone, and no class keeps static C callbacks or disconnects by hand.
//
//   class Bar {
//     void onClicked(GtkButton* button);
//     SignalConnection clicked_ = SignalConnection::make<&Bar::onClicked>(button, "clicked", this);
//   };
//
// The member takes the signal's C parameters, emitter first, without the
// trailing user data. The emitter is watched through a weak reference, so it
// may be finalized before the connection.

#include <glib-object.h>

#include <utility>

namespace holmvik::gtk {

namespace detail {

template <auto Method, class Owner, class Result, class... Args>
Result signalTrampoline(Args... args, gpointer owner) {
  return (static_cast<Owner*>(owner)->*Method)(args...);
}

template <auto Method, class M = decltype(Method)>
struct SignalMethod;

template <auto Method, class Owner, class Result, class... Args>
struct SignalMethod<Method, Result (Owner::*)(Args...)> {
  using OwnerType = Owner;
  static GCallback callback() {
    return G_CALLBACK((&signalTrampoline<Method, Owner, Result, Args...>));
  }
};

}  // namespace detail

class SignalConnection {
 public:
  enum class When { before, after };

  SignalConnection() = default;

  template <auto Method>
  [[nodiscard]] static SignalConnection make(
      gpointer emitter, const char* signal, typename detail::SignalMethod<Method>::OwnerType* owner,
      When when = When::before) {
    const auto flags = when == When::after ? G_CONNECT_AFTER : GConnectFlags{};
    // The only place in the backend that connects by hand.
    const gulong id = g_signal_connect_data(
        emitter, signal, detail::SignalMethod<Method>::callback(), owner, nullptr, flags);
    return SignalConnection(emitter, id);
  }

  SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      if (gpointer emitter = g_weak_ref_get(&other.emitter_)) {
        g_weak_ref_set(&emitter_, emitter);
        g_object_unref(emitter);
      }
      id_ = std::exchange(other.id_, 0);
      other.clearEmitter();
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() {
    disconnect();
    g_weak_ref_clear(&emitter_);
  }

  // Ends the handler now; a second call does nothing.
  void disconnect() {
    if (id_ != 0) {
      if (GObject* emitter = static_cast<GObject*>(g_weak_ref_get(&emitter_))) {
        if (g_signal_handler_is_connected(emitter, id_)) g_signal_handler_disconnect(emitter, id_);
        g_object_unref(emitter);
      }
      id_ = 0;
    }
    clearEmitter();
  }

  // Holds back or lets through the handler, for changes the owner makes itself.
  void block() const { withEmitter(g_signal_handler_block); }
  void unblock() const { withEmitter(g_signal_handler_unblock); }

  bool connected() const { return id_ != 0; }

 private:
  SignalConnection(gpointer emitter, gulong id) : id_(id) { g_weak_ref_init(&emitter_, emitter); }

  void clearEmitter() { g_weak_ref_set(&emitter_, nullptr); }

  template <class F>
  void withEmitter(F f) const {
    if (id_ == 0) return;
    if (gpointer emitter = g_weak_ref_get(&emitter_)) {
      f(emitter, id_);
      g_object_unref(emitter);
    }
  }

  mutable GWeakRef emitter_{};
  gulong id_ = 0;
};

}  // namespace holmvik::gtk
