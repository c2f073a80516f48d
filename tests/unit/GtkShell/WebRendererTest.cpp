/*
 * Checks the choice of web renderer against made-up machines. Each case lists the files its
 * machine has, FakeSystem creates them under a temporary root, and the facts read from that root
 * are turned into the decision under test. No case depends on the hardware the test runs on.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/WebRenderer.h"

namespace holmvik::gtk {
namespace {

namespace fs = std::filesystem;

// A machine laid out in a folder: the files the decision reads, nothing else.
class FakeSystem {
 public:
  explicit FakeSystem(const std::vector<std::string>& files) {
    root_ = fs::temp_directory_path() /
            ("holmvik-fake-system-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    // The process id may have been used before, so a folder left by an earlier run is cleared
    // first.
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const auto& file : files) {
      fs::create_directories((root_ / file).parent_path());
      // Every file gets the same text, device nodes included, so the cases differ only in which
      // paths exist.
      std::ofstream(root_ / file) << "NVRM version: NVIDIA UNIX x86_64 Kernel Module  550.54\n";
    }
  }
  ~FakeSystem() { fs::remove_all(root_); }
  FakeSystem(const FakeSystem&) = delete;
  FakeSystem& operator=(const FakeSystem&) = delete;
  const fs::path& root() const { return root_; }

 private:
  static inline int counter_ = 0;
  fs::path root_;
};

TEST(WebRendererTest, DmabufRendererStaysOnlyWithARenderNodeAndNoNvidiaDriver) {
  struct Case {
    const char* machine;
    std::vector<std::string> files;
    bool shows;
  };
  const Case cases[] = {
      {"virtual machine, no GPU", {}, false},
      {"only a display node", {"dev/dri/card0"}, false},
      {"Intel or AMD (Mesa)", {"dev/dri/card0", "dev/dri/renderD128"}, true},
      {"NVIDIA, nouveau", {"dev/dri/renderD128", "sys/module/nouveau/version"}, true},
      {"NVIDIA's driver", {"dev/dri/renderD128", "proc/driver/nvidia/version"}, false},
      {"NVIDIA's driver beside an Intel GPU",
       {"dev/dri/renderD128", "dev/dri/renderD129", "proc/driver/nvidia/version"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    // Built anew for each case and removed at the end of the pass, so no case sees another's
    // files.
    FakeSystem system(c.files);
    EXPECT_EQ(dmabufRendererShows(readGraphicsFacts(system.root())), c.shows);
  }
}

}  // namespace
}  // namespace holmvik::gtk
