#include <httplib.h>

#include <variant>

#include "MacCore/CompanyLookup.h"
#include "SimulatorFixture.h"

namespace holmvik::testing {
namespace {

using Reply = sim::LookupService::Reply;

class HttpSessionTest : public SimulatorTest {
 protected:
  HttpResult get(const std::string& url, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    return session_->send(request);
  }
  static TransportError errorOf(const HttpResult& result) {
    EXPECT_TRUE(std::holds_alternative<TransportError>(result));
    return std::holds_alternative<TransportError>(result) ? std::get<TransportError>(result)
                                                          : TransportError::other;
  }
};

TEST_F(HttpSessionTest, SendsTheGivenHeadersAndCollectsEveryResponseHeader) {
  sim_->route("GET", "holmvik.localhost", "/cookies",
              [](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                res.status = 201;
                res.set_header("Set-Cookie", "a=1; Secure");
                res.set_header("Set-Cookie", "b=2; HttpOnly");
                res.set_content("made", "text/plain");
              });
  HttpRequest request;
  request.url = sim_->origin("holmvik.localhost") + "/cookies?x=1";
  request.headers = {{"Accept", "application/json"}, {"User-Agent", "Holmvik-Mac/1.0.0 (7)"}};
  const HttpResult result = session_->send(request);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
  const HttpResponse& response = std::get<HttpResponse>(result);
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, "made");
  std::vector<std::string> cookies;
  for (const auto& [name, value] : response.headers) {
    if (name == "Set-Cookie") cookies.push_back(value);
  }
  EXPECT_EQ(cookies, (std::vector<std::string>{"a=1; Secure", "b=2; HttpOnly"}));

  const auto sent = sim_->requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/cookies?x=1");
  EXPECT_EQ(sent[0].header("Accept"), "application/json");
  EXPECT_EQ(sent[0].header("User-Agent"), "Holmvik-Mac/1.0.0 (7)");

  // Cookies the server set are never sent back.
  get(sim_->origin("holmvik.localhost") + "/cookies");
  EXPECT_FALSE(sim_->requests().back().header("Cookie").has_value());
}

TEST_F(HttpSessionTest, PostsTheBodyAtOnceWithoutExpect) {
  sim_->route("POST", "*.holmvik.localhost", "/api/(.*)",
              [](const httplib::Request& req, httplib::Response& res, const std::smatch& path) {
                res.set_content(path[1].str() + ":" + req.body, "text/plain");
              });
  HttpRequest request;
  request.method = "POST";
  request.url = sim_->origin("acme.holmvik.localhost") + "/api/redeem";
  request.headers = {{"Content-Type", "application/json"}};
  request.body = std::string(4096, 'x');  // large enough for curl to want 100-continue
  const HttpResult result = session_->send(request);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
  EXPECT_EQ(std::get<HttpResponse>(result).body, "redeem:" + std::string(4096, 'x'));
  const auto sent = sim_->requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].host, "acme.holmvik.localhost");
  EXPECT_FALSE(sent[0].header("Expect").has_value());
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
}

TEST_F(HttpSessionTest, RedirectsAreHandedBackNotFollowed) {
  sim_->route("GET", "holmvik.localhost", "/moved",
              [](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                res.set_redirect("/c/00000000000000000000000000000000.json");
              });
  const HttpResult result = get(sim_->origin("holmvik.localhost") + "/moved");
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
  EXPECT_EQ(std::get<HttpResponse>(result).status, 302);
  EXPECT_EQ(sim_->requests().size(), 1u);
}

TEST_F(HttpSessionTest, FailuresAreTransportErrors) {
  const std::string lookupUrl = lookupBase() + CompanyLookup::lookupKey("acme.example") + ".json";

  RefusingPort refusing;
  ASSERT_NE(refusing.port(), 0);
  EXPECT_EQ(errorOf(get("https://127.0.0.1:" + std::to_string(refusing.port()) + "/")),
            TransportError::connect);

  sim_->lookup().setFault(Reply::drop());
  EXPECT_EQ(errorOf(get(lookupUrl)), TransportError::protocol);

  sim_->lookup().setFault(Reply::stall());
  EXPECT_EQ(errorOf(get(lookupUrl, std::chrono::seconds(4))), TransportError::timeout);
}

TEST_F(HttpSessionTest, CertificatesAreCheckedAgainstTheSystemStoreAndTheExtraCaOnly) {
  const std::string url = sim_->origin("holmvik.localhost") + "/";

  // Without the extra CA the throwaway certificate is refused.
  CurlHttpSession plain;
  HttpRequest request;
  request.url = url;
  EXPECT_EQ(std::get<TransportError>(plain.send(request)), TransportError::tls);

  // A server whose CA is another throwaway one is refused too.
  sim::ServiceSimulator stranger({folder_ / "stranger", "holmvik.localhost", 0});
  ASSERT_TRUE(stranger.start());
  EXPECT_EQ(errorOf(get(stranger.origin("holmvik.localhost") + "/")), TransportError::tls);
  EXPECT_TRUE(stranger.requests().empty());

  // A missing extra CA file leaves only the system store.
  CurlHttpSession missing({(folder_ / "nothing.pem").string()});
  EXPECT_EQ(std::get<TransportError>(missing.send(request)), TransportError::tls);

  // The trusted one works, by name and by address.
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(get(url)));
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(
      get("https://127.0.0.1:" + std::to_string(sim_->port()) + "/")));
}

}  // namespace
}  // namespace holmvik::testing
