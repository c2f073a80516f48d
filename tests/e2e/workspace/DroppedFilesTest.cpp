// Files dragged from a file source (a GTK window offering them as a file
// manager does) and dropped on the workspace page: the page sees the drag and
// the drop, the workspace stays where it is, and the files reach the drop
// event with their names and contents where the engine hands them over.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "E2eTest.h"
#include "Paths.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Records what the page is handed, as a workspace's upload area does.
constexpr const char* kDropRecorder = R"JS(
  window.dragOvers = 0;
  window.drops = [];
  document.addEventListener('dragover', (e) => { e.preventDefault(); window.dragOvers++; });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    const files = [...e.dataTransfer.files];
    Promise.all(files.map((f) => f.text())).then((texts) => window.drops.push({
      names: files.map((f) => f.name).sort(),
      sizes: files.map((f) => f.size).sort(),
      texts: texts.sort(),
      uris: e.dataTransfer.getData('text/uri-list'),
    }));
  });
  true)JS";

class DroppedFiles : public E2eTest {};

TEST_F(DroppedFiles, FilesDraggedFromAFileSourceReachThePagesDropEvent) {
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(probe().eval(kDropRecorder), true);

  const fs::path folder = artefacts() / "to drop";
  fs::create_directories(folder);
  std::ofstream(folder / "notes.txt") << "Friday: demo day\n";
  std::ofstream(folder / "Ünïcode name.txt") << "ä\n";

  Environment env = desktop().environment();
  env["GTK_A11Y"] = "none";
  env["GSK_RENDERER"] = "cairo";
  env["GSETTINGS_BACKEND"] = "memory";
  Process source({{paths::fileSource(), (folder / "notes.txt").string(),
                   (folder / "Ünïcode name.txt").string()},
                  env,
                  artefacts() / "file-source.log",
                  true,
                  -1});
  const auto ready = source.readLine(30s);
  ASSERT_TRUE(ready && *ready == "ready");
  unsigned long window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = desktop().windowOf(source.pid())) != 0; }));
  // No window manager places it: it goes over the page's lower right.
  ASSERT_TRUE(desktop().xdotool({"windowmove", "--sync", std::to_string(window), "1000", "700"}));
  int sourceX = 0, sourceY = 0, appX = 0, appY = 0;
  ASSERT_TRUE(desktop().position(window, sourceX, sourceY));
  ASSERT_TRUE(appWindowOrigin(appX, appY));
  screenshot("before-drag");

  // Pressed on the source, moved over the page until the page sees the drag,
  // let go there.
  ASSERT_TRUE(desktop().xdotool({"mousemove", "--sync", std::to_string(sourceX + 100),
                                 std::to_string(sourceY + 50), "mousedown", "1"}));
  bool over = false;
  for (int step = 1; step <= 20 && !over; ++step) {
    const int x = sourceX + 100 + (appX + 400 - sourceX - 100) * step / 20;
    const int y = sourceY + 50 + (appY + 400 - sourceY - 50) * step / 20;
    ASSERT_TRUE(desktop().xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
    over = step >= 10 && waitFor([&] { return probe().eval("window.dragOvers > 0") == true; }, 2s);
  }
  screenshot("dragging");
  ASSERT_TRUE(desktop().xdotool({"mouseup", "1"}));
  EXPECT_TRUE(over) << "the page never saw the drag";
  ASSERT_TRUE(waitFor([&] { return probe().eval("window.drops.length") == 1; }))
      << probe().eval("window.drops").dump();
  const json drop = probe().eval("window.drops[0]");
  EXPECT_TRUE(showsSignedInWorkspace()) << "a drop of files is no navigation";
  if (drop["names"].empty() && drop["uris"] == "") {
    // WebKitGTK 2.50 (Debian 12) and Debian 13's engine hand the page an empty
    // file list and URI list here; so does the engine's own MiniBrowser, while a
    // plain GTK drop target on the same display receives the files.
    GTEST_SKIP() << "the engine handed the page no files: " << drop.dump();
  }
  EXPECT_EQ(drop["names"], json::array({"notes.txt", "Ünïcode name.txt"})) << drop.dump();
  EXPECT_EQ(drop["texts"], json::array({"Friday: demo day\n", "ä\n"})) << drop.dump();
}

}  // namespace
}  // namespace holmvik::e2e
