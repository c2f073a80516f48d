/*
 * Answers text lines from a local socket with JSON lines, and records when the first window
 * painted and when its sign-in widget first showed. Each client goes round a loop: read a line,
 * hand it to handle(), write the answer, read again. The frame times come from a chain of signals,
 * from new toplevel to realized window to after-paint, where each handler ends its own watch once
 * it has what it needs.
 */
#include "TestProbe.h"

#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "TestProbeWidgets.h"

namespace holmvik::gtk {

using nlohmann::json;
using probe::findNamed;

// The reader lives as long as the connection: it may have buffered bytes past the current line,
// which a new one would miss.
struct TestProbe::Client {
  GRef<GSocketConnection> connection;
  GRef<GDataInputStream> input;
};

std::unique_ptr<TestProbe> TestProbe::startFromEnvironment(Platform& platform) {
  const char* path = std::getenv("HOLMVIK_TEST_PROBE");
  if (!path || !*path) return nullptr;

  // A socket left at this path would make the bind fail. lstat does not follow links, so only a
  // socket itself is removed.
  struct stat existing {};
  if (lstat(path, &existing) == 0 && S_ISSOCK(existing.st_mode)) unlink(path);

  GRef<GSocketService> service(g_socket_service_new());
  GRef<GSocketAddress> address(g_unix_socket_address_new(path));
  // Made private to the user from the start.
  const mode_t previous = umask(0177);
  const gboolean ok = g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(),
                                                    G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT,
                                                    nullptr, nullptr, nullptr);
  // The mask is process-wide, so it goes back before the early return. Under 0177, mode 0777
  // becomes 0600.
  umask(previous);
  if (!ok) return nullptr;
  chmod(path, 0600);
  return std::make_unique<TestProbe>(platform, path, std::move(service));
}

TestProbe::TestProbe(Platform& platform, std::string path, GRef<GSocketService> service)
    : platform_(platform),
      path_(std::move(path)),
      service_(std::move(service)),
      cancellable_(g_cancellable_new()) {
  incoming_ = SignalConnection::make<&TestProbe::onIncoming>(service_.get(), "incoming", this);
  g_socket_service_start(service_.get());
  watchForFirstFrame();
}

void TestProbe::watchForFirstFrame() {
  toplevels_ = retain(gtk_window_get_toplevels());
  toplevelsChanged_ = SignalConnection::make<&TestProbe::onToplevelsChanged>(toplevels_.get(),
                                                                             "items-changed", this);
  // Windows already open raise no signal, so they are passed in as if just added; with none, added
  // is 0 and the watch goes on.
  onToplevelsChanged(toplevels_.get(), 0, 0, g_list_model_get_n_items(toplevels_.get()));
}

void TestProbe::onToplevelsChanged(GListModel* list, guint position, guint, guint added) {
  if (firstWindow_ || added == 0) return;
  // The list hands out a new reference; adopting it releases it on return, so the probe does not
  // keep the window alive.
  auto window = GRef<GObject>::adopt(G_OBJECT(g_list_model_get_item(list, position)));
  firstWindow_ = GTK_WIDGET(window.get());
  // A window closed before its first frame must not leave a dangling pointer.
  g_object_add_weak_pointer(window.get(), reinterpret_cast<gpointer*>(&firstWindow_));
  toplevelsChanged_.disconnect();
  // A realized window will not emit "realize" now, so its step is taken directly.
  if (gtk_widget_get_realized(firstWindow_)) {
    onWindowRealized(firstWindow_);
  } else {
    windowRealized_ =
        SignalConnection::make<&TestProbe::onWindowRealized>(firstWindow_, "realize", this);
  }
}

void TestProbe::onWindowRealized(GtkWidget* window) {
  windowRealized_.disconnect();
  // A widget has a frame clock only once realized, hence the wait.
  afterPaint_ = SignalConnection::make<&TestProbe::onAfterPaint>(gtk_widget_get_frame_clock(window),
                                                                 "after-paint", this);
}

void TestProbe::onAfterPaint(GdkFrameClock*) {
  if (!firstWindow_ || !gtk_widget_get_mapped(firstWindow_)) return;
  // Microseconds to milliseconds since the epoch: 1500000 becomes 1500.
  const double now = static_cast<double>(g_get_real_time()) / 1000.0;
  if (!firstFrame_) {
    firstFrame_ = now;
    // A start straight into the workspace never shows the sign-in step.
    if (!findNamed(firstWindow_, "start")) signInSeen_ = true;
  }
  if (!signInSeen_) {
    // Painted in this frame if laid out and mapped by now.
    GtkWidget* signIn = findNamed(firstWindow_, "signin");
    if (signIn && gtk_widget_get_mapped(signIn) && gtk_widget_get_width(signIn) > 0) {
      signInShown_ = now;
      signInSeen_ = true;
    }
  }
  // Until then each frame looks again, so the sign-in time may be many frames after firstFrame_.
  if (signInSeen_) afterPaint_.disconnect();
}

TestProbe::~TestProbe() {
  if (firstWindow_) {
    // Otherwise GObject would write null into this freed object when the window goes.
    g_object_remove_weak_pointer(G_OBJECT(firstWindow_),
                                 reinterpret_cast<gpointer*>(&firstWindow_));
  }
  g_cancellable_cancel(cancellable_.get());
  g_socket_service_stop(service_.get());
  g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
  // Cancelled reads still call back later; their weak pointers then fail to lock, and they return
  // without using the probe.
  clients_.clear();
  unlink(path_.c_str());
}

gboolean TestProbe::onIncoming(GSocketService*, GSocketConnection* connection, GObject*) {
  auto client = std::make_shared<Client>();
  client->connection = retain(connection);
  client->input.reset(
      g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection))));
  g_data_input_stream_set_newline_type(client->input.get(), G_DATA_STREAM_NEWLINE_TYPE_LF);
  clients_.insert(client);
  readNext(client);
  return TRUE;
}

void TestProbe::readNext(const std::shared_ptr<Client>& client) {
  // The probe owns its clients alone: a client still there means the probe is too.
  std::weak_ptr<Client> weak = client;
  g_data_input_stream_read_line_async(
      client->input.get(), G_PRIORITY_DEFAULT, cancellable_.get(), &asyncTrampoline,
      asyncData([this, weak](GObject* source, GAsyncResult* result) {
        gsize length = 0;
        // Finished before the client check, so the line is freed either way.
        GChars line(g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result,
                                                         &length, nullptr));
        auto reader = weak.lock();
        if (!reader) return;
        // An empty line is not null and still goes to handle().
        if (!line) {  // closed by the other side, or broken
          clients_.erase(reader);
          return;
        }
        handle(line.get(), [this, weak](const json& answer) {
          auto c = weak.lock();
          if (!c) return;
          // dump() escapes line breaks inside strings, so each answer is exactly one line.
          const std::string text = answer.dump() + "\n";
          GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(c->connection.get()));
          if (!g_output_stream_write_all(out, text.data(), text.size(), nullptr, nullptr,
                                         nullptr)) {
            clients_.erase(c);
            return;
          }
          // One command at a time per client, so answers keep their order.
          readNext(c);
        });
      }));
}

}  // namespace holmvik::gtk
