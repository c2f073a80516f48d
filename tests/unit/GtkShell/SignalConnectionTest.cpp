/*
 * Checks how long one signal handler stays attached, by counting its runs. The fixture owns the
 * action and emits its signal, while a listener holds the connection and the counter. The tests
 * move, block and end the connection, then end one whose emitter has already gone.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>

#include "support/SignalConnection.h"

namespace holmvik::gtk {
namespace {

// A GObject with a signal that carries an argument and wants an answer:
// GSimpleAction's "activate" (parameter) and "notify" do.
struct Listener {
  int activations = 0;
  void onActivate(GSimpleAction*, GVariant*) { ++activations; }
  SignalConnection connection;
};

struct SignalConnectionTest : ::testing::Test {
  GSimpleAction* action = g_simple_action_new("go", nullptr);
  ~SignalConnectionTest() override {
    if (action) g_object_unref(action);
  }
  void activate() { g_action_activate(G_ACTION(action), nullptr); }
};

TEST_F(SignalConnectionTest, AHandlerRunsUntilItsConnectionEnds) {
  Listener listener;
  {
    // The optional still holds the moved-from connection when this scope closes. Its destructor
    // must leave the handler alone, or the count could not reach 3 below.
    std::optional<SignalConnection> connection;
    connection = SignalConnection::make<&Listener::onActivate>(action, "activate", &listener);
    activate();
    EXPECT_EQ(listener.activations, 1);
    // Moving hands the handler over without a second connection.
    listener.connection = std::move(*connection);
    activate();
    EXPECT_EQ(listener.activations, 2);
  }
  listener.connection.block();
  activate();
  listener.connection.unblock();
  activate();
  EXPECT_EQ(listener.activations, 3);
  listener.connection.disconnect();
  listener.connection.disconnect();
  activate();
  EXPECT_EQ(listener.activations, 3);
  EXPECT_FALSE(listener.connection.connected());
}

TEST_F(SignalConnectionTest, AnEmitterFinalizedFirstLeavesTheConnectionSafeToEnd) {
  Listener listener;
  listener.connection =
      SignalConnection::make<&Listener::onActivate>(action, "activate", &listener);
  // This drops the fixture's own reference. Setting the member to null at the same time keeps the
  // destructor from releasing the action again.
  g_object_unref(std::exchange(action, nullptr));
  listener.connection.block();
  listener.connection.disconnect();
  EXPECT_EQ(listener.activations, 0);
}

}  // namespace
}  // namespace holmvik::gtk
