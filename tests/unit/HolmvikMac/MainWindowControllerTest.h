#pragma once

// The main window's coordinator over the fake platform, with the company
// lookup replaced by a canned answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/MainWindowController.h"
#include "HolmvikMac/Notifier.h"
#include "MacCore/DesktopSignIn.h"
#include "MacCore/Settings.h"

namespace holmvik {

// The names every file of these tests uses unqualified.
using platform::LayoutDirection;
using Key = Wording::Key;

// Hosts under the service domain of this build.
inline const Company acme{"Acme", "acme." + settings().serviceDomain};
inline const Company globex{"Globex", "globex." + settings().serviceDomain};

// Answers every request with one canned result and records the requests.
class CannedTransport final : public HttpTransport {
 public:
  explicit CannedTransport(HttpResult result) : result_(std::move(result)) {}
  HttpResult send(const HttpRequest& request) override {
    requests.push_back(request);
    return result_;
  }
  std::vector<HttpRequest> requests;

 private:
  HttpResult result_;
};

class MainWindowControllerTest : public ::testing::Test {
 protected:
  void make(const std::vector<std::string>& languages = {"en"}) {
    wording = Wording(languages);
    controller =
        MainWindowController::make(platform, wording, notifier, defaults, answerCache, state);
    controller->lookupCompany = [this](const std::string& email) {
      looked.push_back(email);
      return answer;
    };
    controller->warmUpLookup = [this] { ++warmUps; };
  }

  fake::FakeWindow& window() { return *platform.lastWindow(); }
  StartModel& start() { return *controller->start(); }
  void pump() { platform.dispatcher().runUntilIdle(); }

  // Types the e-mail and continues, as the start view does.
  void submit(const std::string& email) {
    start().setEmail(email);
    start().submitEmail();
  }

  // Launches at the sign-in step for acme, as after a found lookup.
  void atSignInStep() {
    make();
    controller->launch();
    answer = CompanyLookup::Found{acme};
    submit("ann@acme.example");
    pump();
    ASSERT_EQ(start().signInCompany(), acme);
  }

  // Starts a sign-in and answers its browser session with `callback`.
  void signInWith(const std::string& callbackQuery) {
    start().signIn();
    pump();
    ASSERT_NE(platform.lastSession(), nullptr);
    ASSERT_TRUE(platform.lastSession()->complete(DesktopSignIn::callbackScheme() + "://auth-done?" +
                                                 callbackQuery));
    pump();
  }

  fake::FakePlatform platform;
  std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
  // Tests replace the lookup, so nothing is ever written here.
  std::filesystem::path answerCache =
      std::filesystem::temp_directory_path() / "holmvik-unit-unused" / "answers.json";
  std::shared_ptr<Notifier> notifier =
      std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher());
  // Kept in memory: no test here reads it across runs.
  std::shared_ptr<LocalState> state = std::make_shared<LocalState>(std::filesystem::path());
  Wording wording{std::vector<std::string>{"en"}};
  std::shared_ptr<MainWindowController> controller;
  CompanyLookup::Answer answer = CompanyLookup::NotSetUp{};
  std::vector<std::string> looked;
  int warmUps = 0;
};

}  // namespace holmvik
