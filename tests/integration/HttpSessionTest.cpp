/*
 * Drives the shared CurlHttpSession against HTTPS servers on loopback, so that TLS, redirects,
 * decompression, size caps and aborts run over real sockets. The fixture starts the simulator and
 * builds the session from its CA; a test then registers routes, sends requests and judges the
 * returned variant, which holds either an HttpResponse or a TransportError. What went over the
 * wire is read from the simulator's request log. Tests that abort or cancel first wait until a
 * server has seen the transfer, since otherwise they could act before anything was under way.
 */
#include <httplib.h>
#include <poll.h>

#include <algorithm>
#include <future>
#include <thread>
#include <variant>

#include "Gzip.h"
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
  // A response in place of an error is recorded as a failure, and `other` is returned because
  // std::get on the wrong alternative would throw and end the test early.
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
                // Both calls add a line of the same name, so a client that kept one value per
                // header name would lose a cookie.
                res.set_header("Set-Cookie", "a=1; Secure");
                res.set_header("Set-Cookie", "b=2; HttpOnly");
                res.set_content("made", "text/plain");
              });
  HttpRequest request;
  // The route matches on the path alone; the query must still reach the server, which the logged
  // target shows below.
  request.url = sim_->origin("holmvik.localhost") + "/cookies?x=1";
  request.headers = {{"Accept", "application/json"}, {"User-Agent", "Holmvik-Mac/1.0.0 (7)"}};
  const HttpResult result = session_->send(request);
  // Stops the test here on a transport error, since the std::get on the next line would throw.
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
  const HttpResponse& response = std::get<HttpResponse>(result);
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, "made");
  std::vector<std::string> cookies;
  for (const auto& [name, value] : response.headers) {
    if (name == "Set-Cookie") cookies.push_back(value);
  }
  // Newer releases of the server library do not keep the order it was given.
  std::sort(cookies.begin(), cookies.end());
  EXPECT_EQ(cookies, (std::vector<std::string>{"a=1; Secure", "b=2; HttpOnly"}));

  // A copy of the log, so the later request does not change it. A size of 1 also shows that
  // nothing was sent twice.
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
                // Echoes the captured path and the body, so one comparison proves that both
                // arrived whole: "/api/redeem" gives "redeem:" and then the 4096 bytes.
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
  // With this header curl holds the body back until the server agrees or a short wait runs out, so
  // its absence is what shows the body leaving at once.
  EXPECT_FALSE(sent[0].header("Expect").has_value());
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
}

TEST_F(HttpSessionTest, RedirectsKeepOrDropAPostAsBrowsersDo) {
  // "/moved/<status>" redirects to "/landed", which echoes what reached it.
  for (const char* method : {"GET", "POST"}) {
    // The second hop may arrive under either method, so "/landed" has to exist for both; the echo
    // then tells which one the client chose.
    sim_->route(method, "holmvik.localhost", "/moved/([0-9]+)",
                [](const httplib::Request&, httplib::Response& res, const std::smatch& path) {
                  res.status = std::stoi(path[1].str());
                  // A relative target: the client has to resolve it against the simulator's
                  // origin, port included.
                  res.set_header("Location", "/landed");
                });
    sim_->route(method, "holmvik.localhost", "/landed",
                [](const httplib::Request& req, httplib::Response& res, const std::smatch&) {
                  res.set_content(req.method + " " + req.body, "text/plain");
                });
  }
  // The expected text is method, space, body. After 302 the POST becomes a GET without a body,
  // leaving "GET " with its trailing space; after 308 both survive as "POST x=1".
  const struct {
    int status;
    const char* landed;
  } cases[] = {{301, "GET "}, {302, "GET "}, {303, "GET "}, {307, "POST x=1"}, {308, "POST x=1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    HttpRequest request;
    request.method = "POST";
    request.url = sim_->origin("holmvik.localhost") + "/moved/" + std::to_string(c.status);
    request.body = "x=1";
    const HttpResult result = session_->send(request);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
    // The status is that of "/landed", so a redirect handed back unfollowed would fail here with
    // its 3xx code.
    EXPECT_EQ(std::get<HttpResponse>(result).status, 200);
    EXPECT_EQ(std::get<HttpResponse>(result).body, c.landed);
  }
}

TEST_F(HttpSessionTest, FailuresAreTransportErrors) {
  const std::string lookupUrl = lookupBase() + CompanyLookup::lookupKey("acme.example") + ".json";

  RefusingPort refusing;
  // Port 0 means the socket could not be set up, and a failed connection would then prove nothing.
  ASSERT_NE(refusing.port(), 0);
  EXPECT_EQ(errorOf(get("https://127.0.0.1:" + std::to_string(refusing.port()) + "/")),
            TransportError::connect);

  sim_->lookup().setFault(Reply::drop());
  EXPECT_EQ(errorOf(get(lookupUrl)), TransportError::protocol);

  sim_->lookup().setFault(Reply::stall());
  // Four seconds instead of the default twenty keeps the stall cheap while leaving the handshake
  // time to finish, so that the wait is for the answer.
  EXPECT_EQ(errorOf(get(lookupUrl, std::chrono::seconds(4))), TransportError::timeout);
}

TEST_F(HttpSessionTest, CertificatesAreCheckedAgainstTheSystemStoreAndTheExtraCaOnly) {
  const std::string url = sim_->origin("holmvik.localhost") + "/";
  // The shared session trusts the same set whether warmed up or built at its
  // first request.
  session_->warmUp();

  // Without the extra CA the throwaway certificate is refused.
  CurlHttpSession plain;
  HttpRequest request;
  request.url = url;
  // Reads the error directly: if the certificate were accepted, std::get would throw and the test
  // would fail.
  EXPECT_EQ(std::get<TransportError>(plain.send(request)), TransportError::tls);

  // A server whose CA is another throwaway one is refused too.
  sim::ServiceSimulator stranger({folder_ / "stranger", "holmvik.localhost", 0});
  // This server uses the same host name as the trusted one and differs in its folder and CA, so a
  // refusal comes from the issuer and not from a name mismatch.
  ASSERT_TRUE(stranger.start());
  EXPECT_EQ(errorOf(get(stranger.origin("holmvik.localhost") + "/")), TransportError::tls);
  // The handshake failed before any HTTP was sent, so no request reached the untrusted server.
  EXPECT_TRUE(stranger.requests().empty());

  // A missing extra CA file leaves only the system store.
  CurlHttpSession missing({(folder_ / "nothing.pem").string()});
  EXPECT_EQ(std::get<TransportError>(missing.send(request)), TransportError::tls);

  // The trusted one works, by name and by address.
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(get(url)));
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(
      get("https://127.0.0.1:" + std::to_string(sim_->port()) + "/")));
}

TEST_F(HttpSessionTest, BodiesPastTheirCapAreCutButTheAnswerStands) {
  // "/fixed/N" answers N bytes with a Content-Length, "/chunked/N" without one.
  sim_->route("GET", "holmvik.localhost", "/(fixed|chunked)/([0-9]+)",
              [](const httplib::Request&, httplib::Response& res, const std::smatch& path) {
                const std::size_t size = std::stoul(path[2].str());
                // An error status instead of 200 shows that the server's own status is kept when
                // the body is cut.
                res.status = 404;
                if (path[1] == "fixed") {
                  res.set_content(std::string(size, 'x'), "text/plain");
                  return;
                }
                res.set_chunked_content_provider(
                    "text/plain",
                    [size, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                      // The last piece may be shorter: 65537 bytes go out as sixteen pieces of
                      // 4096 and one of 1.
                      const std::size_t part = std::min<std::size_t>(4096, size - sent);
                      // A failed write means the client has hung up, as it may once the cap is
                      // passed; returning false stops the provider.
                      if (part > 0 && !sink.write(std::string(part, 'x').data(), part))
                        return false;
                      sent += part;
                      // Without a Content-Length only done() marks the end; leaving it out would
                      // keep the client waiting for more.
                      if (sent == size) sink.done();
                      return true;
                    });
              });
  constexpr std::size_t cap = std::size_t{64} * 1024;
  // The edge is inclusive: 65536 bytes fit and 65537 do not. A fixed answer announces its size up
  // front, while a chunked one can be found too long only by counting as it arrives.
  const struct {
    std::string path;
    bool fits;
  } cases[] = {
      {"/fixed/" + std::to_string(cap), true},
      {"/fixed/" + std::to_string(cap + 1), false},
      {"/fixed/" + std::to_string(8 * cap), false},
      {"/chunked/" + std::to_string(cap), true},
      {"/chunked/" + std::to_string(cap + 1), false},
      {"/chunked/" + std::to_string(64 * cap), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest request;
    request.url = sim_->origin("holmvik.localhost") + c.path;
    request.maxBodyBytes = cap;
    const HttpResult result = session_->send(request);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
    const HttpResponse& response = std::get<HttpResponse>(result);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.bodyCut, !c.fits);
    // A body past the cap is dropped whole, not truncated: the size is 0, never the first 65536
    // bytes.
    EXPECT_EQ(response.body.size(), c.fits ? cap : 0u);
  }
}

// A host of pre-compressed files answers gzip: decoded, as a browser does, and
// the cap counts what it decodes to, so a bomb that decodes to 10 GiB is cut
// at the cap having read a few KiB of the wire.
TEST_F(HttpSessionTest, CompressedAnswersAreDecodedAndCappedDecoded) {
  constexpr std::size_t cap = std::size_t{64} * 1024;
  const std::string json = R"({"name":"Acme","host":"acme.holmvik.com"})";
  sim_->route("GET", "holmvik.localhost", "/gzip/(small|fits|over|bomb)",
              [json](const httplib::Request&, httplib::Response& res, const std::smatch& path) {
                res.status = 200;
                res.set_header("Content-Encoding", "gzip");
                if (path[1] == "bomb") {
                  // Shared ownership, because the provider runs after this handler has returned
                  // and std::function needs a callable that can be copied.
                  auto zeros = std::make_shared<sim::GzipZeros>(10ULL << 30);
                  res.set_chunked_content_provider("application/json; charset=utf-8",
                                                   [zeros](std::size_t, httplib::DataSink& sink) {
                                                     const std::string piece = zeros->next();
                                                     // An empty piece marks the end of the stream; the
                                                     // comma expression calls done() and then returns
                                                     // true.
                                                     if (piece.empty()) return sink.done(), true;
                                                     return sink.write(piece.data(), piece.size());
                                                   });
                  return;
                }
                // "over" is one byte too long once decoded, yet its run of equal letters
                // compresses to far less than the cap. Counting wire bytes would let it through.
                const std::string body = path[1] == "small"  ? json
                                         : path[1] == "fits" ? std::string(cap, 'x')
                                                             : std::string(cap + 1, 'x');
                res.set_content(sim::gzip(body), "application/json; charset=utf-8");
              });
  const struct {
    const char* path;
    bool cut;
    std::size_t size;
  } cases[] = {
      {"/gzip/small", false, json.size()},
      {"/gzip/fits", false, cap},
      {"/gzip/over", true, 0},
      {"/gzip/bomb", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest request;
    request.url = sim_->origin("holmvik.localhost") + c.path;
    request.maxBodyBytes = cap;
    const HttpResult result = session_->send(request);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
    const HttpResponse& response = std::get<HttpResponse>(result);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.bodyCut, c.cut);
    EXPECT_EQ(response.body.size(), c.size);
    // Picks out the "small" row, the others having sizes of 0 and 65536; only there is the text
    // itself compared.
    if (c.size == json.size()) {
      EXPECT_EQ(response.body, json);
    }
  }
  // The last logged request is the one for the bomb. A missing header becomes an empty string, in
  // which "gzip" is not found, so the check fails as it should.
  EXPECT_NE(sim_->requests().back().header("Accept-Encoding").value_or("").find("gzip"),
            std::string::npos);

  // The lookup reads the decoded answer, from a host that sends its files
  // compressed whatever the request says.
  const std::string key = CompanyLookup::lookupKey("acme.example");
  // The path is a regular expression, so the dot before "json" is escaped; the key goes in as it
  // is.
  sim_->route("GET", "holmvik.localhost", "/pre/" + key + "\\.json",
              [json](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                res.status = 200;
                res.set_header("Content-Encoding", "gzip");
                res.set_content(sim::gzip(json), "application/json; charset=utf-8");
              });
  // The key above was made from the bare domain and the lookup gets a full address, so the route
  // is hit only if both lead to the same key.
  const auto answer = CompanyLookup(sim_->origin("holmvik.localhost") + "/pre/", session_,
                                    folder_ / "answers.json", "test")
                          .lookup("ann@acme.example");
  EXPECT_EQ(answer,
            CompanyLookup::Answer(CompanyLookup::Found{Company{"Acme", "acme.holmvik.com"}}));
}

TEST_F(HttpSessionTest, HeaderLinesPastTheirCapEndTheTransfer) {
  sim_->route("GET", "holmvik.localhost", "/headers/([0-9]+)",
              [](const httplib::Request&, httplib::Response& res, const std::smatch& path) {
                // Each line is a little over 1000 bytes, so 20 of them make about 20 KB and 80
                // about 81 KB; the cap has to lie between the two.
                for (int i = 0; i < std::stoi(path[1].str()); ++i)
                  res.set_header("X-Filler-" + std::to_string(i), std::string(1000, 'h'));
                res.set_content("ok", "text/plain");
              });
  const HttpResult some = get(sim_->origin("holmvik.localhost") + "/headers/20");
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(some));
  EXPECT_EQ(std::get<HttpResponse>(some).body, "ok");
  // Unlike a body past its cap, which still yields a response, too many header bytes turn the
  // whole transfer into an error.
  EXPECT_EQ(errorOf(get(sim_->origin("holmvik.localhost") + "/headers/80")),
            TransportError::tooLarge);
}

// A loopback port that takes connections into its queue and never answers.
class SilentPort {
 public:
  // The kernel completes TCP connections for a listening socket without any accept(), so a client
  // gets connected and then waits for a TLS reply that never comes.
  SilentPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back. If any
    // step fails, port_ stays 0, and the test checks for that.
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  // A copy would close the same descriptor a second time.
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  ~SilentPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  // Whether a connection is waiting in the queue within `wait`.
  bool connectionWaiting(std::chrono::milliseconds wait) const {
    // A listening socket polls as readable while a connection is queued. As nothing accepts it, it
    // stays queued.
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(wait.count())) == 1;
  }

 private:
  int fd_;
  int port_ = 0;
};

TEST_F(HttpSessionTest, AbortEndsTransfersUnderWayAndNoLaterOnes) {
  // The hang guard: without the abort each of these would take the whole
  // 20 s time-out and end as a time-out.
  const auto sendInBackground = [this](const std::string& url) {
    // The url is captured by value, since the reference may be to a temporary that is gone before
    // the thread reads it.
    return std::async(std::launch::async, [this, url] { return get(url); });
  };
  const auto waitFor = [](const auto& ready) {
    // Up to 1000 sleeps of 10 ms, about 10 s in all; the condition is tested once more after the
    // last one.
    for (int i = 0; i < 1000 && !ready(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ready();
  };

  SilentPort silent;
  ASSERT_NE(silent.port(), 0);
  auto handshake = sendInBackground("https://127.0.0.1:" + std::to_string(silent.port()) + "/");
  // From here on the first transfer has its TCP connection and is stuck in the TLS handshake.
  ASSERT_TRUE(silent.connectionWaiting(std::chrono::seconds(10)));

  sim_->lookup().setFault(Reply::stall());
  const std::string lookupUrl = lookupBase() + CompanyLookup::lookupKey("acme.example") + ".json";
  auto stalled = sendInBackground(lookupUrl);
  // The second transfer is stuck at a later stage: its request has arrived and the answer is held
  // back. The silent port does not show in this log, hence 1 and not 2.
  ASSERT_TRUE(waitFor([this] { return sim_->requests().size() == 1; }));

  abortAllTransfers();
  EXPECT_EQ(errorOf(handshake.get()), TransportError::aborted);
  EXPECT_EQ(errorOf(stalled.get()), TransportError::aborted);

  // The fault stays in force until it is replaced, so the next request would stall as well.
  sim_->lookup().setFault(std::nullopt);
  const HttpResult later = get(lookupUrl);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(later));
  // The key has no answer set up, so 404 is the normal reply; getting one at all shows that the
  // abort does not stick to the session.
  EXPECT_EQ(std::get<HttpResponse>(later).status, 404);
}

TEST_F(HttpSessionTest, ACancelledRequestEndsAndOthersRunOn) {
  sim_->lookup().setFault(Reply::stall());
  const std::string lookupUrl = lookupBase() + CompanyLookup::lookupKey("acme.example") + ".json";
  HttpRequest request;
  request.url = lookupUrl;
  // The request holds a pointer to this flag, so the copy captured by the background thread sees
  // the later store.
  const auto cancelled = std::make_shared<std::atomic<bool>>(false);
  request.cancelled = cancelled;
  auto stalled =
      std::async(std::launch::async, [this, request] { return session_->send(request); });
  HttpRequest other = request;
  // Copying the request copied the pointer too; unless it is cleared, the one flag would cancel
  // both transfers.
  other.cancelled = nullptr;
  auto running = std::async(std::launch::async, [this, other] { return session_->send(other); });
  for (int i = 0; i < 1000 && sim_->requests().size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Both requests must have reached the server, or the cancellation might hit one that was not yet
  // running.
  ASSERT_EQ(sim_->requests().size(), 2u);

  cancelled->store(true);
  EXPECT_EQ(errorOf(stalled.get()), TransportError::aborted);
  sim_->lookup().setFault(std::nullopt);
  // A zero wait only asks for the state: `timeout` means the other transfer is still running after
  // its neighbour was cancelled.
  EXPECT_EQ(running.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // Ends the remaining transfer, as running.get() would otherwise block until its time-out.
  abortAllTransfers();
  EXPECT_EQ(errorOf(running.get()), TransportError::aborted);
}

TEST_F(HttpSessionTest, OneSessionServesManyThreadsAtOnce) {
  sim_->route("GET", "*", "/echo/(.*)",
              [](const httplib::Request&, httplib::Response& res, const std::smatch& path) {
                res.set_content(path[1].str(), "text/plain");
              });
  constexpr int kThreads = 6;
  constexpr int kEach = 5;
  std::vector<std::future<int>> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::async(std::launch::async, [this, t] {
      int right = 0;
      // Two hosts, so that connections and TLS sessions for both are in play.
      const std::string host = t % 2 == 0 ? "holmvik.localhost" : "acme.holmvik.localhost";
      for (int n = 0; n < kEach; ++n) {
        // Each tag occurs once, such as "3-2" for the third request of thread 3, so an answer
        // handed to the wrong thread shows up as a different body.
        const std::string tag = std::to_string(t) + "-" + std::to_string(n);
        const HttpResult result = get(sim_->origin(host) + "/echo/" + tag);
        const auto* response = std::get_if<HttpResponse>(&result);
        // Workers count their successes and leave the judging to the main thread, because gtest's
        // ASSERT macros need a function returning void.
        if (response && response->status == 200 && response->body == tag) ++right;
      }
      return right;
    }));
  }
  for (auto& thread : threads) EXPECT_EQ(thread.get(), kEach);
}

}  // namespace
}  // namespace holmvik::testing
