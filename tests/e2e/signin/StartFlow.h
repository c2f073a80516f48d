#pragma once

// The start screen's end-to-end fixture: the texts each language shows, and
// what the tests read off the probe's tree and the screen.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include "E2eTest.h"

namespace holmvik::e2e {

using nlohmann::json;

struct Texts {
  std::string emailTitle, next, checking, signInTitle, signInButton, otherEmail, notSetUp,
      malformed, unreachable, refusedSharedMailbox, refusedWrongAccount;
};

inline const Texts kEnglish{
    "Welcome to Holmvik",
    "Continue",
    "Checking…",
    "Sign in to Acme Demo",
    "Sign in with Google",
    "Use another e-mail",
    "Your company does not use Holmvik yet. Check the address, or ask your "
    "administrator.",
    "That is not a full e-mail address.",
    "Could not check right now. Check the connection and try again.",
    "A shared mailbox cannot sign in. Use your own work account.",
    "That Google account is not one of this company. Sign in with your work "
    "account."};

// Only what the sign-in through the browser reads.
inline const Texts kGerman{
    "Willkommen bei Holmvik",
    "Weiter",
    "Wird geprüft…",
    "Bei Acme Demo anmelden",
    "Mit Google anmelden",
    "Andere E-Mail verwenden",
    {},
    {},
    {},
    {},
    "Dieses Google-Konto gehört nicht zu dieser Firma. Melden Sie sich mit Ihrem "
    "Arbeitskonto an."};

inline const Texts kArabic{"مرحبًا بك في Holmvik",
                           "متابعة",
                           "جارٍ التحقق…",
                           "تسجيل الدخول إلى Acme Demo",
                           "تسجيل الدخول باستخدام Google",
                           "استخدام بريد آخر",
                           "شركتك لا تستخدم Holmvik بعد. تحقق من العنوان أو اسأل المسؤول.",
                           "هذا ليس عنوان بريد إلكتروني كاملًا.",
                           "تعذّر التحقق الآن. تحقق من الاتصال وحاول مرة أخرى.",
                           "لا يمكن لصندوق بريد مشترك تسجيل الدخول. استخدم حساب العمل الخاص بك.",
                           "حساب Google هذا لا يتبع هذه الشركة. سجّل الدخول بحساب العمل."};

inline AppOptions in(const std::string& language) {
  AppOptions options;
  options.language = language;
  return options;
}

inline std::string windowTitle(const json& tree) {
  return ui::mainWindow(tree).value("title", "");
}

inline bool laidOut(const json& tree, const std::string& id) {
  const auto n = ui::node(tree, id);
  return n && n->value("visible", false) && n->value("width", 0) > 0;
}

inline bool shows(const json& tree, const std::string& id, const std::string& text) {
  return laidOut(tree, id) && ui::text(tree, id) == text;
}

inline int left(const json& n) {
  return n.value("x", 0);
}
inline int right(const json& n) {
  return n.value("x", 0) + n.value("width", 0);
}

class StartFlow : public E2eTest {
 protected:
  // The e-mail step as a first start shows it.
  void expectEmailStep(const Texts& t) {
    ASSERT_TRUE(waitForTree([&](const json& tree) {
      return shows(tree, "title", t.emailTitle) && laidOut(tree, "email");
    })) << describeLastTree();
  }

  // Replaces the field's text by typing, as a person would, and presses Return.
  void typeAddress(const std::string& address) {
    ASSERT_TRUE(focusApp()) << "no window to type into";
    ASSERT_TRUE(desktop().key("ctrl+a"));
    ASSERT_TRUE(desktop().type(address));
    ASSERT_TRUE(waitForTree([&](const json& tree) { return ui::text(tree, "email") == address; }))
        << "the field did not take the typed text: " << describeLastTree();
    ASSERT_TRUE(desktop().key("Return"));
  }

  void expectError(const std::string& text) {
    ASSERT_TRUE(waitForTree([&](const json& tree) {
      return shows(tree, "error", text) && ui::node(tree, "continue")->value("sensitive", false);
    })) << "expected the error \""
        << text << "\": " << describeLastTree();
  }

  // Counts strongly red pixels of a widget on a screenshot.
  int redPixels(const std::filesystem::path& shot, const json& tree, const std::string& id) {
    const auto n = ui::node(tree, id);
    int wx = 0, wy = 0;
    if (!n || !appWindowOrigin(wx, wy)) return -1;
    int count = 0;
    for (const auto& p : Desktop::pixels(shot, wx + left(*n), wy + n->value("y", 0),
                                         n->value("width", 0), n->value("height", 0))) {
      if (p.r > 150 && p.g < 100 && p.b < 100) ++count;
    }
    return count;
  }

  // How far the drawn text of a widget stays from its left and right edges, read from a
  // screenshot: labels fill the column, so their bounds do not show the alignment.
  struct Margins {
    int left = -1, right = -1;
  };
  Margins inkMargins(const std::filesystem::path& shot, const json& tree, const std::string& id) {
    const auto n = ui::node(tree, id);
    int wx = 0, wy = 0;
    Margins m;
    if (!n || !appWindowOrigin(wx, wy)) return m;
    const int width = n->value("width", 0);
    const auto pixels =
        Desktop::pixels(shot, wx + left(*n), wy + n->value("y", 0), width, n->value("height", 0));
    if (pixels.empty()) return m;
    // Ink is whatever differs clearly from the background at the widget's corner.
    const auto bg = pixels.front();
    const auto far = [&bg](const Desktop::Pixel& p) {
      return std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 150;
    };
    int minX = width, maxX = -1;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (far(pixels[i])) {
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
    if (maxX < 0) return m;
    return {minX, width - 1 - maxX};
  }

  // The logs kept for the test never show a one-time code or a session cookie.
  void expectNoSecretsInLogs() {
    static const std::regex code(R"(code=[A-Za-z0-9_-]{8,})");
    static const std::regex cookie(R"(holmvik_session=[A-Za-z0-9_-])");
    for (const auto& entry : std::filesystem::directory_iterator(artefacts())) {
      const auto ext = entry.path().extension();
      if (ext != ".log" && ext != ".jsonl") continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_FALSE(std::regex_search(text, code)) << entry.path() << " shows a code";
      EXPECT_FALSE(std::regex_search(text, cookie)) << entry.path() << " shows a session";
    }
  }
};

}  // namespace holmvik::e2e
