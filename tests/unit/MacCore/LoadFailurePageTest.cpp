/*
 * Renders the page for a failed load once per cause and wording language, and checks the HTML as
 * plain text. The expected title comes from the same Texts object that is handed to the renderer,
 * so the test pins structure, escaping and direction, not the wording itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "MacCore/LoadFailurePage.h"

using holmvik::LoadFailure;
using holmvik::loadFailurePage;
using holmvik::Text;
using holmvik::Texts;
using holmvik::Wording;

namespace {

// Restarts the search one character after a hit, so overlapping hits count too: "aa" in "aaa"
// gives 2.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(LoadFailurePage, SaysTheCauseInTheLanguageAndDirectionAndOffersOnlyTryAgain) {
  const struct {
    LoadFailure cause;
    const char* id;
    Text title;
  } causes[] = {
      {LoadFailure::offline, "offline", Text::offlineTitle},
      {LoadFailure::notAnswering, "not-answering", Text::notAnsweringTitle},
      {LoadFailure::certificate, "certificate", Text::certificateTitle},
  };
  for (const auto language : Wording::languages()) {
    const Texts notices(Wording({std::string(language)}));
    const std::string direction = language == "ar" ? "rtl" : "ltr";
    for (const auto& c : causes) {
      const auto page = loadFailurePage(notices, c.cause);
      SCOPED_TRACE(std::string(language) + " " + c.id);
      EXPECT_NE(
          page.find("<html lang=\"" + std::string(language) + "\" dir=\"" + direction + "\">"),
          std::string::npos);
      EXPECT_NE(page.find(std::string("data-cause=\"") + c.id + "\""), std::string::npos);
      // The title and the heading; the apostrophe in "company's" is escaped.
      std::string title = notices(c.title);
      // The search resumes at the replaced spot, which is enough because "&#39;" holds no
      // apostrophe itself; the loop ends once none is left.
      for (auto at = title.find('\''); at != std::string::npos; at = title.find('\'', at))
        title.replace(at, 1, "&#39;");
      EXPECT_EQ(count(page, title), 2u);
      // One way on, and it reloads; nothing leads past a certificate problem.
      EXPECT_EQ(count(page, "<button"), 1u);
      EXPECT_EQ(count(page, "<a "), 0u);
      EXPECT_NE(page.find("onclick=\"location.reload()\">" + notices(Text::tryAgain) + "</button>"),
                std::string::npos);
      EXPECT_EQ(page.find('\''), std::string::npos) << "unescaped quote";
    }
  }
}
