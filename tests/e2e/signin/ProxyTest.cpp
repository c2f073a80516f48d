// The app's own requests through a proxy given in the environment, as on a
// company network that lets the web out only through one: Debian's tinyproxy
// on loopback, resolving the demo's names to loopback in a namespace of its own.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "E2eTest.h"
#include "Paths.h"
#include "TinyProxy.h"

namespace holmvik::e2e {
namespace {

using holmvik::testing::TinyProxy;
using nlohmann::json;

// The demo's service domain, the company the demo account belongs to, and the
// partner widget the workspace page shows.
constexpr const char* kServiceHost = "holmvik.localhost";
constexpr const char* kCompanyHost = "acme.holmvik.localhost";
constexpr const char* kWidgetHost = "widgets.localhost";
// The proxy's own connections leave from here; everything else on loopback
// comes from 127.0.0.1.
constexpr const char* kProxyOutgoing = "127.0.0.2";

class Proxy : public E2eTest {
 protected:
  // The service, with a log of every request and the address it came from.
  void startLoggedService() { startService({"--access-log", accessLog().string()}); }
  std::filesystem::path accessLog() { return artefacts() / "service-access.log"; }
  TinyProxy makeProxy(const std::string& name, const std::string& connectPorts = {}) {
    return TinyProxy(artefacts() / name, connectPorts, {kServiceHost, kCompanyHost, kWidgetHost},
                     kProxyOutgoing);
  }
  // No request of the app reached the service but through the proxy: the
  // stand-in browser is the system browser, not the app, and goes direct.
  // The lookup, the redeem and the workspace page must all be among them.
  void expectOnlyProxiedRequests() {
    // The workspace page is loaded once its partner widget is; the app still
    // runs, so every connection's peer is known.
    ASSERT_TRUE(waitFor([&] {
      std::ifstream log(accessLog());
      return std::string(std::istreambuf_iterator<char>(log), {}).find(kWidgetHost) !=
             std::string::npos;
    }));
    std::ifstream in(accessLog());
    std::string line;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
      ASSERT_EQ(fields.size(), 5u) << line;
      if (fields[4] == "Stand-in browser") continue;
      EXPECT_EQ(fields[0], kProxyOutgoing) << line;
      seen.insert(fields[1] + " " + fields[2] + fields[3]);
    }
    const std::string all = std::accumulate(
        seen.begin(), seen.end(), std::string(),
        [](std::string a, const std::string& b) { return std::move(a) + b + "\n"; });
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& r) {
      return r.starts_with(std::string("GET ") + kServiceHost);
    })) << all;
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& r) {
      return r.starts_with(std::string("POST ") + kCompanyHost);
    })) << all;
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& r) {
      return r.starts_with(std::string("GET ") + kCompanyHost);
    })) << all;
  }
  AppOptions through(const TinyProxy& proxy) {
    AppOptions options;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
      options.extraEnv[name] = proxy.url();
    }
    return options;
  }
  std::string connectTo(const std::string& host) {
    return "CONNECT " + host + ":" + std::to_string(servicePort()) + " HTTP/1.1";
  }
  void submitEmail() {
    ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
        << describeLastTree();
    ASSERT_TRUE(probe().setText("email", "ada@acme.example"));
    ASSERT_TRUE(probe().activate("continue"));
  }
  bool showsError(const std::string& text) {
    return waitForTree([&](const json& tree) {
      return ui::visible(tree, "error") && ui::text(tree, "error") == text;
    });
  }
};

// The lookup and the redeem reach the service through the proxy, and the
// sign-in completes. A redeem of a code the service does not know comes
// first: no web view exists yet and the stand-in browser goes direct, so the
// company host's CONNECT in the proxy's log is the redeem's own.
TEST_F(Proxy, LookupAndRedeemGoThroughAProxyFromTheEnvironment) {
  startLoggedService();
  const TinyProxy proxy = makeProxy("proxy");
  ASSERT_TRUE(proxy.ready());
  startApp(through(proxy));
  ASSERT_FALSE(HasFatalFailure());

  submitEmail();
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "signin"); }))
      << describeLastTree();
  EXPECT_NE(proxy.log().find(connectTo(kServiceHost)), std::string::npos) << proxy.log();
  EXPECT_EQ(proxy.log().find(connectTo(kCompanyHost)), std::string::npos) << proxy.log();

  // The browser shows the sign-in page and stops; the desktop then hands the
  // app a callback with a code of its own.
  setBrowserPlan({"none", "ada@acme.example"});
  ASSERT_TRUE(probe().activate("signin"));
  ASSERT_TRUE(waitFor([&] { return browserLog().find("sign-in page shown") != std::string::npos; }))
      << browserLog();
  ASSERT_EQ(runCommand({"xdg-open", paths::callbackScheme() + "://auth-done?code=unknown-code"},
                       desktop().environment(), 20s),
            0);
  EXPECT_TRUE(waitForTree([](const json& tree) {
    return ui::visible(tree, "error") && ui::visible(tree, "signin");
  })) << describeLastTree();
  EXPECT_EQ(probe().state().value("screen", ""), "start");
  EXPECT_NE(proxy.log().find(connectTo(kCompanyHost)), std::string::npos) << proxy.log();

  signInFromStartScreen(false);
  expectOnlyProxiedRequests();
}

// The proxy set in GNOME's settings, no environment variables: the desktop's
// resolver names it for the app's requests as for the web view's. (GNOME's
// default ignore list holds "localhost", which covers the demo's names.)
TEST_F(Proxy, LookupAndSignInFollowGnomesProxySettings) {
  startLoggedService();
  const TinyProxy proxy = makeProxy("proxy");
  ASSERT_TRUE(proxy.ready());
  const auto settings = home().config() / "glib-2.0" / "settings";
  std::filesystem::create_directories(settings);
  const std::string port = proxy.url().substr(proxy.url().rfind(':') + 1);
  // GLib's keyfile backend keeps the keys under /org/gnome/ in groups named
  // without that prefix.
  std::ofstream(settings / "keyfile")
      << "[system/proxy]\nmode='manual'\nignore-hosts=@as []\n\n"
      << "[system/proxy/https]\nhost='127.0.0.1'\nport=" << port << "\n";
  AppOptions options;
  options.extraEnv["GSETTINGS_BACKEND"] = "keyfile";
  options.extraEnv["XDG_CONFIG_HOME"] = home().config().string();
  options.extraEnv["XDG_CURRENT_DESKTOP"] = "GNOME";
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
    options.extraEnv[name] = "";
  }
  startApp(options);
  ASSERT_FALSE(HasFatalFailure());
  signInFromStartScreen(false);
  EXPECT_NE(proxy.log().find(connectTo(kServiceHost)), std::string::npos) << proxy.log();
  EXPECT_NE(proxy.log().find(connectTo(kCompanyHost)), std::string::npos) << proxy.log();
  expectOnlyProxiedRequests();
}

// A proxy that refuses the tunnel: the lookup is a failed transfer, and with
// nothing cached the start screen says it could not check.
TEST_F(Proxy, AProxyThatRefusesMakesTheLookupUnreachable) {
  startLoggedService();
  const TinyProxy refusing = makeProxy("refusing-proxy", "1");
  ASSERT_TRUE(refusing.ready());
  startApp(through(refusing));
  ASSERT_FALSE(HasFatalFailure());
  submitEmail();
  EXPECT_TRUE(showsError("Could not check right now. Check the connection and try again."))
      << describeLastTree();
  EXPECT_NE(refusing.log().find(connectTo(kServiceHost)), std::string::npos) << refusing.log();
  // Refused is refused: the lookup did not go round the proxy.
  std::ifstream in(accessLog());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

}  // namespace
}  // namespace holmvik::e2e
