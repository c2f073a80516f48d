#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "MacCore/AutostartEntry.h"
#include "MacCore/FileSystem.h"

namespace holmvik {
namespace {

TEST(AutostartEntry, ExecArgumentsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    std::string path;
    std::string argument;
  } cases[] = {
      {"/usr/bin/holmvik", "/usr/bin/holmvik"},
      {"/opt/Holmvik-2.1/holmvik", "/opt/Holmvik-2.1/holmvik"},
      {"/home/ada/My Apps/holmvik", R"("/home/ada/My Apps/holmvik")"},
      {"/home/ada/a\"b$c`d\\e/holmvik", R"("/home/ada/a\"b\$c\`d\\e/holmvik")"},
      {"/home/ada/it's/holmvik", R"("/home/ada/it's/holmvik")"},
      // Field codes: a literal percent sign is doubled, quoted or not.
      {"/home/ada/100%/holmvik", "/home/ada/100%%/holmvik"},
      {"/home/ada/100% sure/holmvik", R"("/home/ada/100%% sure/holmvik")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AutostartEntry::execArgument(c.path), c.argument) << c.path;
  }
  // A backslash inside quotes ends up as four in the file, as the format asks.
  EXPECT_EQ(AutostartEntry::escapeValue(AutostartEntry::execArgument("/a b\\c")), R"("/a b\\\\c")");
}

class AutostartEntryFiles : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(config); }
  std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("holmvik-autostart-" + std::to_string(::getpid()));
};

TEST_F(AutostartEntryFiles, TheFileIsTheWholeStateAndStartsTheAppInTheBackground) {
  const AutostartEntry entry(config, "com.example.App", "Example", "/opt/My Apps/app");
  EXPECT_EQ(entry.file(), config / "autostart" / "com.example.App.desktop");
  EXPECT_FALSE(entry.exists());
  EXPECT_TRUE(entry.remove()) << "nothing to remove is not a failure";

  ASSERT_TRUE(entry.install());
  EXPECT_TRUE(entry.exists());
  const auto text = fs::readFile(entry.file());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\nExec=\"/opt/My Apps/app\" --background\n"), std::string::npos) << *text;
  EXPECT_EQ(text->rfind("[Desktop Entry]\nType=Application\n", 0), 0u) << *text;
  EXPECT_NE(text->find("\nName=Example\n"), std::string::npos);
  EXPECT_EQ(text->find("DBusActivatable"), std::string::npos)
      << "a D-Bus activation would open the window";

  // Written again over itself, then removed.
  ASSERT_TRUE(entry.install());
  ASSERT_TRUE(entry.remove());
  EXPECT_FALSE(entry.exists());
}

TEST_F(AutostartEntryFiles, APathTheFormatCannotHoldWritesNothing) {
  for (const char* path : {"relative/app", "", "/opt/\xff\xfe/app"}) {
    const AutostartEntry entry(config, "com.example.App", "Example", path);
    EXPECT_FALSE(entry.text()) << path;
    EXPECT_FALSE(entry.install()) << path;
    EXPECT_FALSE(entry.exists()) << path;
  }
  // Without a home folder there is no autostart folder either.
  const AutostartEntry homeless({}, "com.example.App", "Example", "/usr/bin/app");
  EXPECT_FALSE(homeless.install());
  EXPECT_FALSE(homeless.exists());
}

}  // namespace
}  // namespace holmvik
