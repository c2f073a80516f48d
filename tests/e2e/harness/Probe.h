#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace holmvik::e2e {

using namespace std::chrono_literals;

// Client of the app's test probe: one JSON object per line each way, over the Unix
// socket named by HOLMVIK_TEST_PROBE. Every call throws std::runtime_error when the
// app does not answer in time or answers {"error": ...}; the call after one that ran
// out of time or lost its connection connects again.
class Probe {
 public:
  explicit Probe(std::filesystem::path socket) : socket_(std::move(socket)) {}
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  ~Probe();

  // Connects, retrying until the app listens; false on time-out.
  bool connect(std::chrono::milliseconds timeout = 20s);
  void disconnect();

  nlohmann::json call(const nlohmann::json& request, std::chrono::milliseconds timeout = 10s);

  nlohmann::json tree() { return call({{"cmd", "tree"}}); }
  nlohmann::json menu() { return call({{"cmd", "menu"}}); }
  nlohmann::json state() { return call({{"cmd", "state"}}); }
  // The script's result as JSON (null when none); throws on a script error.
  nlohmann::json eval(const std::string& js, std::chrono::milliseconds timeout = 10s);
  bool activate(const std::string& id);
  bool setText(const std::string& id, const std::string& text);
  bool answerPanel(const std::string& answer, const std::optional<std::string>& text = {},
                   const std::vector<std::string>& files = {});
  void quit();
  // Gives the current web view fake capture devices; false when there is no web view.
  bool mockCapture() { return call({{"cmd", "mockcapture"}}).value("ok", false); }

 private:
  std::filesystem::path socket_;
  int fd_ = -1;
  bool reconnect_ = false;  // the last call ran out of time or lost the connection
  std::string buffered_;
};

// Looking at a tree answer.
namespace ui {
// The first visible window, or the first window; null when there is none.
nlohmann::json mainWindow(const nlohmann::json& tree);
// The first node of the main window with that widget name.
std::optional<nlohmann::json> node(const nlohmann::json& tree, const std::string& id);
// Its text, or none when there is no such node.
std::optional<std::string> text(const nlohmann::json& tree, const std::string& id);
// A node with that id exists and is visible (mapped).
bool visible(const nlohmann::json& tree, const std::string& id);
// All visible texts of the main window in tree order (labels, buttons, entries).
std::vector<std::string> texts(const nlohmann::json& tree);
bool hasClass(const nlohmann::json& node, const std::string& cssClass);
// The about window shows: a window of its own with libadwaita 1.2 to 1.4, a dialog
// over the main window's content from 1.5 on.
bool aboutShown(const nlohmann::json& tree);
}  // namespace ui

}  // namespace holmvik::e2e
