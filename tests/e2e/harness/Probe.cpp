/*
 * Drives the running app by sending it JSON commands over a Unix socket, then searches the widget
 * trees that come back. The commands all pass through call(), which sends one line and waits for
 * one line, so calls on the same object must not overlap. connect() has to succeed before the
 * first command. The socket, the unread bytes and the wish to reconnect live in the object between
 * calls. The helpers in ui touch no socket: they read a tree already fetched, which shows the app
 * as it was at that answer.
 */
#include "Probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

namespace holmvik::e2e {
namespace {
using Clock = std::chrono::steady_clock;
}

Probe::~Probe() {
  disconnect();
}

void Probe::disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Bytes left from the old connection would otherwise be glued to the front of the first answer
  // on the next one.
  buffered_.clear();
}

bool Probe::connect(std::chrono::milliseconds timeout) {
  disconnect();
  const auto deadline = Clock::now() + timeout;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_.string();
  // sun_path holds 108 bytes on Linux, including the closing zero, so a path of 107 characters
  // still fits and one of 108 is refused.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  while (Clock::now() < deadline) {
    // Each attempt takes a new socket, because the state of a socket after a failed connect() is
    // unspecified.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      fd_ = fd;
      return true;
    }
    ::close(fd);
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

nlohmann::json Probe::call(const nlohmann::json& request, std::chrono::milliseconds timeout) {
  // A late answer would pair with the next request, so a call that ran out of
  // time left its connection, as one does whose connection broke; while the app
  // still listens, the next call asks on a fresh one. A slow answer under load
  // then costs that one call, not the test.
  if (fd_ < 0 && std::exchange(reconnect_, false)) connect(5s);
  if (fd_ < 0) throw std::runtime_error("probe not connected");
  // dump() without an indent escapes line breaks inside strings, so the one added here is the only
  // one and marks the end of the request.
  const std::string line = request.dump() + "\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    // send() may take only part of the line, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return; a SIGPIPE would by default end the whole test process.
    const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      disconnect();
      reconnect_ = true;
      throw std::runtime_error("probe: the app closed the connection");
    }
    sent += static_cast<std::size_t>(n);
  }
  // The clock starts after sending, so a reconnect of up to 5 s comes on top of the caller's
  // timeout.
  const auto deadline = Clock::now() + timeout;
  while (true) {
    // The buffer is looked at before the clock, so an answer that has already arrived whole is
    // returned even when the time is just up.
    if (const auto nl = buffered_.find('\n'); nl != std::string::npos) {
      const std::string answer = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      nlohmann::json reply = nlohmann::json::parse(answer, nullptr, false);
      if (reply.is_discarded()) throw std::runtime_error("probe: unreadable answer");
      // An error that comes together with a result is passed on to the caller; eval() turns that
      // form into a script error.
      if (reply.is_object() && reply.contains("error") && reply["error"].is_string() &&
          !reply.contains("result")) {
        throw std::runtime_error("probe: " + reply["error"].get<std::string>());
      }
      return reply;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Checked before poll(), which would take a negative timeout as waiting for ever. The cast
    // drops fractions, so 0.4 ms left counts as none.
    if (left <= 0) {
      disconnect();
      reconnect_ = true;
      throw std::runtime_error("probe: no answer to " + request.value("cmd", std::string()));
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      disconnect();
      reconnect_ = true;
      throw std::runtime_error("probe: the app closed the connection");
    }
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

// The result is JSON text inside the JSON reply and is parsed a second time: {"result":"[1,2]"}
// gives an array of two numbers. Text that does not parse gives a discarded value, not an
// exception.
nlohmann::json Probe::eval(const std::string& js, std::chrono::milliseconds timeout) {
  const nlohmann::json reply = call({{"cmd", "eval"}, {"js", js}}, timeout);
  if (reply.contains("error") && reply["error"].is_string()) {
    throw std::runtime_error("script error: " + reply["error"].get<std::string>());
  }
  if (!reply.contains("result") || !reply["result"].is_string()) return nullptr;
  return nlohmann::json::parse(reply["result"].get<std::string>(), nullptr, false);
}

bool Probe::activate(const std::string& id) {
  // A reply without "ok" counts as false, while an error reply still throws from call().
  return call({{"cmd", "activate"}, {"id", id}}).value("ok", false);
}

bool Probe::setText(const std::string& id, const std::string& text) {
  return call({{"cmd", "settext"}, {"id", id}, {"text", text}}).value("ok", false);
}

bool Probe::answerPanel(const std::string& answer, const std::optional<std::string>& text,
                        const std::vector<std::string>& files) {
  nlohmann::json request{{"cmd", "panel"}, {"answer", answer}};
  // An empty text is sent and a missing one is left out, so the app can tell the two apart.
  if (text) request["text"] = *text;
  if (!files.empty()) request["files"] = files;
  return call(request).value("ok", false);
}

void Probe::quit() {
  try {
    call({{"cmd", "quit"}}, 5s);
  } catch (const std::exception&) {
    // The app may close the connection before its answer arrives.
  }
  disconnect();
}

namespace ui {
namespace {

// Searches depth first with the parent before its children, so the first of several equal ids
// wins. The pointer leads into the tree passed in and is valid only as long as that tree.
const nlohmann::json* find(const nlohmann::json& node, const std::string& id) {
  if (!node.is_object()) return nullptr;
  if (node.value("id", std::string()) == id) return &node;
  if (node.contains("children")) {
    for (const auto& child : node["children"]) {
      if (const auto* hit = find(child, id)) return hit;
    }
  }
  return nullptr;
}

bool showsAbout(const nlohmann::json& node) {
  const std::string type = node.value("type", "");
  if (node.value("visible", false) && (type == "AdwAboutWindow" || type == "AdwAboutDialog")) {
    return true;
  }
  const auto children = node.find("children");
  // The search also goes below nodes that are not visible themselves; only the about widget's own
  // flag counts.
  return children != node.end() && std::any_of(children->begin(), children->end(), showsAbout);
}

void collect(const nlohmann::json& node, std::vector<std::string>& out) {
  // A hidden node drops its whole subtree. A node without the flag counts as visible here, whereas
  // visible() takes it as hidden.
  if (!node.is_object() || !node.value("visible", true)) return;
  const std::string t = node.value("text", std::string());
  if (!t.empty()) out.push_back(t);
  if (node.contains("children")) {
    for (const auto& child : node["children"]) collect(child, out);
  }
}

}  // namespace

nlohmann::json mainWindow(const nlohmann::json& tree) {
  if (!tree.contains("windows") || tree["windows"].empty()) return nullptr;
  for (const auto& w : tree["windows"]) {
    if (w.value("visible", false)) return w;
  }
  return tree["windows"][0];
}

std::optional<nlohmann::json> node(const nlohmann::json& tree, const std::string& id) {
  const nlohmann::json window = mainWindow(tree);
  if (window.is_null() || !window.contains("root")) return std::nullopt;
  // The hit points into the local copy of the window, so it is copied out before that copy is
  // destroyed.
  const auto* hit = find(window["root"], id);
  if (!hit) return std::nullopt;
  return *hit;
}

std::optional<std::string> text(const nlohmann::json& tree, const std::string& id) {
  const auto n = node(tree, id);
  if (!n) return std::nullopt;
  return n->value("text", std::string());
}

bool visible(const nlohmann::json& tree, const std::string& id) {
  const auto n = node(tree, id);
  return n && n->value("visible", false);
}

std::vector<std::string> texts(const nlohmann::json& tree) {
  std::vector<std::string> out;
  const nlohmann::json window = mainWindow(tree);
  if (!window.is_null() && window.contains("root")) collect(window["root"], out);
  return out;
}

bool aboutShown(const nlohmann::json& tree) {
  // Looks through all windows, not just mainWindow(), since an about window of its own may come
  // after the main one.
  for (const auto& window : tree.value("windows", nlohmann::json::array())) {
    if (window.value("visible", false) && window.contains("root") && showsAbout(window["root"])) {
      return true;
    }
  }
  return false;
}

bool hasClass(const nlohmann::json& node, const std::string& cssClass) {
  if (!node.contains("classes")) return false;
  for (const auto& c : node["classes"]) {
    if (c == cssClass) return true;
  }
  return false;
}

}  // namespace ui
}  // namespace holmvik::e2e
