#pragma once

// The web controller over the fake platform: the test plays the engine and
// the page, and reads what the controller did to the view and the desktop.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/Notifier.h"
#include "HolmvikMac/WebController.h"
#include "MacCore/JsValue.h"
#include "MacCore/NotificationBridge.h"

namespace holmvik {

// The names every file of these tests uses unqualified.
using platform::NavigationAction;
using platform::NavigationActionPolicy;
using platform::NavigationResponse;
using platform::NavigationResponsePolicy;
using platform::PermissionDecision;

inline constexpr const char* origin = "https://acme.holmvik.com";
inline const std::string handler{NotificationBridge::handlerName};

class WebControllerTest : public testing::Test {
 protected:
  fake::FakeWebView& view() { return *platform.lastWebView(); }
  void pump() { platform.dispatcher().runUntilIdle(); }

  fake::FakePlatform platform;
  std::shared_ptr<Notifier> notifier =
      std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher());
  int broughtForward = 0;
  int signInRequests = 0;
  // The language is chosen once for the run: a controller made after the
  // workspace's languages changed speaks the new one.
  std::shared_ptr<WebController> makeController() {
    return WebController::make(
        platform, Company{"Acme Ltd", "acme.holmvik.com"},
        Wording(platform.workspace().preferredLanguages()), AppBuild{"1.2", "34"}, notifier,
        [this] { ++broughtForward; }, [this] { ++signInRequests; });
  }
  std::shared_ptr<WebController> controller = makeController();
};

// The body of a page's "show" message.
inline JsValue showBody(const char* id, bool requireInteraction) {
  return JsValue::Object{{"kind", "show"}, {"id", id},
                         {"title", "Hi"},  {"body", "there"},
                         {"tag", ""},      {"requireInteraction", requireInteraction}};
}

}  // namespace holmvik
