/*
 * Runs readPublished on folders prepared the way the service leaves them and then changed in one
 * respect per table row. Port and CA are judged apart: a bad port still lets the CA through and a
 * bad CA still lets the port through, while a fault in the folder itself loses both. A refused
 * port reads as 0 and a refused CA as an empty path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>

#include "MacCore/DemoService.h"
#include "ScratchFolder.h"

namespace stdfs = std::filesystem;
using holmvik::demo::publishPort;
using holmvik::demo::readPublished;
using holmvik::demo::withdrawPort;

namespace {

const std::string kPem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

class DemoServiceTest : public ::testing::Test {
 protected:
  // A state folder as the service leaves it: 0700, port and CA.
  stdfs::path serviceFolder(const std::string& name) {
    auto dir = root_ / name;
    stdfs::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a path.
    EXPECT_TRUE(publishPort(dir, 9443));
    std::ofstream(dir / "ca.pem") << kPem;
    return dir;
  }
  holmvik::test::ScratchFolder scratch_;
  // Initialised from scratch_, so it must stay declared after it.
  stdfs::path root_ = scratch_.path();
};

TEST_F(DemoServiceTest, TakesOnlyWhatTheServiceItselfCouldHaveWritten) {
  const struct {
    const char* name;
    // Here root is the case's own "otherN" folder beside dir, not the fixture's root_.
    std::function<void(const stdfs::path& dir, const stdfs::path& root)> change;
    int port;
    bool ca;
  } cases[] = {
      {"as published", [](auto&, auto&) {}, 9443, true},
      {"others may write the folder",
       [](const stdfs::path& dir, auto&) { ::chmod(dir.c_str(), 0777); }, 0, false},
      {"the CA is a link",
       [](const stdfs::path& dir, const stdfs::path& root) {
         std::ofstream(root / "elsewhere.pem") << kPem;
         // create_symlink fails on a name that exists, so the regular file has to go first.
         stdfs::remove(dir / "ca.pem");
         stdfs::create_symlink(root / "elsewhere.pem", dir / "ca.pem");
       },
       9443, false},
      {"the port is a link",
       [](const stdfs::path& dir, const stdfs::path& root) {
         // A port other than 9443: a reader that followed the link would return 1234 and not the
         // expected 0.
         std::ofstream(root / "port") << "1234\n";
         stdfs::remove(dir / "port");
         stdfs::create_symlink(root / "port", dir / "port");
       },
       0, true},
      {"the CA is too big",
       [](const stdfs::path& dir, auto&) {
         // The file still begins with the accepted PEM text, so only its size, over 70 KiB, can be
         // what gets it refused.
         std::ofstream(dir / "ca.pem") << kPem << std::string(std::size_t{70} * 1024, 'A');
       },
       9443, false},
      {"the CA is no certificate",
       [](const stdfs::path& dir, auto&) { std::ofstream(dir / "ca.pem") << "hello"; }, 9443,
       false},
      {"the CA is a folder",
       [](const stdfs::path& dir, auto&) {
         stdfs::remove(dir / "ca.pem");
         stdfs::create_directory(dir / "ca.pem");
       },
       9443, false},
      {"the port is out of range",
       [](const stdfs::path& dir, auto&) { std::ofstream(dir / "port") << "70000\n"; }, 0, true},
      {"the port has trailing words",
       [](const stdfs::path& dir, auto&) { std::ofstream(dir / "port") << "8443 x\n"; }, 0, true},
      {"the service stopped", [](const stdfs::path& dir, auto&) { withdrawPort(dir); }, 0, true},
      {"the folder is a link",
       [](const stdfs::path& dir, const stdfs::path& root) {
         // The real folder moves with its contents intact, which leaves the link as the sole
         // reason for refusal.
         stdfs::rename(dir, root / "real");
         stdfs::create_directory_symlink(root / "real", dir);
       },
       0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = serviceFolder("case" + std::to_string(++n));
    // Uses the n already raised on the line before, so "case3" goes with "other3".
    const auto elsewhere = root_ / ("other" + std::to_string(n));
    stdfs::create_directories(elsewhere);
    c.change(dir, elsewhere);
    const auto published = readPublished(dir);
    EXPECT_EQ(published.port, c.port);
    EXPECT_EQ(published.caFile, c.ca ? dir / "ca.pem" : stdfs::path());
  }
  EXPECT_EQ(readPublished(root_ / "missing").port, 0);
}

}  // namespace
