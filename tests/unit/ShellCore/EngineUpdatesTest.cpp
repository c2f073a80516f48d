/*
 * Runs os-release texts through webEngineUpdates and tests osReleaseValue by itself. The expected
 * answer is ended for Debian 11 and 12; a newer, missing or non-numeric Debian version, the Ubuntu
 * sample and empty text give received, so a release that cannot be judged does not count as ended.
 */
#include <gtest/gtest.h>

#include "ShellCore/EngineUpdates.h"

namespace holmvik::shell {
namespace {

using platform::WebEngineUpdates;

// The release files as the systems ship them, and what each says of the engine.
TEST(EngineUpdatesTest, TheReleaseSaysWhetherTheEngineReceivesSecurityUpdates) {
  struct Case {
    const char* system;
    const char* osRelease;
    WebEngineUpdates updates;
  };
  // The CRLF row would fail if the carriage return stayed in the value, since neither the ID
  // debian nor the number 11 would then be recognised.
  const Case cases[] = {
      {"Debian 12",
       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
       "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nVERSION_CODENAME=bookworm\nID=debian\n",
       WebEngineUpdates::ended},
      {"Debian 13", "PRETTY_NAME=\"Debian GNU/Linux 13 (trixie)\"\nVERSION_ID=\"13\"\nID=debian\n",
       WebEngineUpdates::received},
      {"Debian 14", "ID=debian\nVERSION_ID=14\n", WebEngineUpdates::received},
      {"Debian 11, unquoted, CRLF", "ID=debian\r\nVERSION_ID=11\r\n", WebEngineUpdates::ended},
      {"Debian testing: no version", "PRETTY_NAME=\"Debian GNU/Linux forky/sid\"\nID=debian\n",
       WebEngineUpdates::received},
      {"Ubuntu, Debian-like", "ID=ubuntu\nID_LIKE=debian\nVERSION_ID=\"22.04\"\n",
       WebEngineUpdates::received},
      {"a later assignment holds", "ID=debian\nVERSION_ID=12\nVERSION_ID=13\n",
       WebEngineUpdates::received},
      {"single quotes", "ID='debian'\nVERSION_ID='12'\n", WebEngineUpdates::ended},
      {"a version that is no number", "ID=debian\nVERSION_ID=\"bookworm\"\n",
       WebEngineUpdates::received},
      {"empty", "", WebEngineUpdates::received},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system);
    EXPECT_EQ(webEngineUpdates(c.osRelease), c.updates);
  }
}

TEST(EngineUpdatesTest, ValuesAreUnquotedAndUnescaped) {
  // IDX must not pass for ID, and the commented line comes last, where an ID read from it would
  // win over debian.
  const char* text = "NAME=\"Deb \\\"ian\\\"\"\nIDX=no\nID=debian\n#ID=other\n";
  EXPECT_EQ(osReleaseValue(text, "NAME"), "Deb \"ian\"");
  EXPECT_EQ(osReleaseValue(text, "ID"), "debian");
  EXPECT_EQ(osReleaseValue(text, "VERSION_ID"), std::nullopt);
}

}  // namespace
}  // namespace holmvik::shell
