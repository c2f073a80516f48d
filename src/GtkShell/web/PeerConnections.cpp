/*
 * Evaluates one typeof expression in a page to learn whether the engine offers RTCPeerConnection,
 * and keeps the answer for the rest of the run. Callers who come early wait in the shared state
 * until evaluated() answers them; later ones are answered through their dispatcher. Nothing here
 * takes a lock, so all calls belong on one thread.
 */
#include "web/PeerConnections.h"

#include <optional>
#include <utility>
#include <vector>

#include "ShellCore/WebScripts.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk::peerconnections {
namespace {

using Answer = platform::Completion<void(platform::PeerConnections)>;

struct State {
  std::optional<platform::PeerConnections> known;
  bool asking = false;
  std::vector<Answer> waiting;
};

State& state() {
  static State shared;
  return shared;
}

void evaluated(GObject* source, GAsyncResult* result, gpointer) {
  State& shared = state();
  // Cleared before the result is examined: after a failed evaluation the next probe() can ask
  // again, and the waiting callers stay queued for it.
  shared.asking = false;
  GError* failure = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &failure);
  const GErrorPtr error(failure);
  // The page went on before it answered: the next page is asked.
  if (!value) return;
  const GRef<JSCValue> held = GRef<JSCValue>::adopt(value);
  const GChars type(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  shared.known = type && g_str_equal(type.get(), "function")
                     ? platform::PeerConnections::available
                     : platform::PeerConnections::unavailable;
  // The queue is emptied before the first callback runs, so a callback that calls whenKnown()
  // cannot change the vector being walked.
  for (auto& done : std::exchange(shared.waiting, {})) done(*shared.known);
}

}  // namespace

void probe(WebKitWebView* view) {
  State& shared = state();
  if (shared.known || shared.asking) return;
  shared.asking = true;
  webkit_web_view_evaluate_javascript(view, "typeof RTCPeerConnection", -1,
                                      shell::webscripts::worldName, nullptr, nullptr, evaluated,
                                      nullptr);
}

void whenKnown(platform::Dispatcher& dispatcher, Answer done) {
  State& shared = state();
  if (!shared.known) {
    shared.waiting.push_back(std::move(done));
    return;
  }
  dispatcher.post([done = std::move(done), known = *shared.known]() mutable { done(known); });
}

}  // namespace holmvik::gtk::peerconnections
