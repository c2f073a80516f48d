/*
 * Runs company lookups over real HTTPS connections to a simulated service and checks both the
 * answer and the cache file left behind. A test usually makes one good lookup to fill the cache,
 * then breaks the service, the certificate, the redirect or the timing. After such a failure
 * acme.example, which is cached, must still be found, while globex.example, which is not, must be
 * unreachable. The order of the lookups within a test therefore matters, as each one may change
 * what the next finds in the file.
 */
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "MacCore/CompanyLookup.h"
#include "MacCore/FileSystem.h"
#include "SimulatorFixture.h"

namespace holmvik::testing {
namespace {

using Reply = sim::LookupService::Reply;
using Answer = CompanyLookup::Answer;

const std::string kAgent = "Holmvik-Mac/1.0.0 (42)";
const Company kAcme{"Acme", "acme.holmvik.com"};

class CompanyLookupOverHttps : public SimulatorTest {
 protected:
  // The base SetUp comes first because it provides the folder, service and session used here. The
  // company is registered with blanks around its name, so the tests that expect plain "Acme" also
  // cover trimming.
  void SetUp() override {
    SimulatorTest::SetUp();
    cacheFile_ = folder_ / "data" / "Holmvik" / "CompanyLookup" / "answers.json";
    sim_->lookup().setCompany("acme.example", " Acme ", "acme.holmvik.com");
    transport_ = std::make_shared<ShortTimeout>(session_, std::chrono::seconds(4));
  }

  // Each call builds a new CompanyLookup, so an answer remembered from an earlier call has to come
  // from the cache file and not from the object.
  Answer lookup(const std::string& email) {
    return CompanyLookup(lookupBase(), transport_, cacheFile_, kAgent).lookup(email);
  }
  // Answers from a base where nothing listens.
  Answer lookupOffline(const std::string& email) {
    const std::string base =
        "https://holmvik.localhost:" + std::to_string(refusing_.port()) + "/c/";
    return CompanyLookup(base, transport_, cacheFile_, kAgent).lookup(email);
  }
  std::optional<std::string> cacheText() const { return fs::readFile(cacheFile_); }

  std::filesystem::path cacheFile_;
  RefusingPort refusing_;
  std::shared_ptr<HttpTransport> transport_;
};

TEST_F(CompanyLookupOverHttps, SendsOnlyTheHashedKey) {
  EXPECT_EQ(lookup("Alice.Smith@Acme.Example"), Answer(CompanyLookup::Found{kAcme}));
  const auto sent = sim_->requests();
  ASSERT_EQ(sent.size(), 1u);
  const sim::RecordedRequest& r = sent[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.host, "holmvik.localhost");
  // The key is made from the lower-case domain alone, though the address was typed in mixed case
  // and had a user name, so both must be normalised away before hashing.
  EXPECT_EQ(r.target, "/c/" + CompanyLookup::lookupKey("acme.example") + ".json");
  EXPECT_EQ(r.header("Accept"), "application/json");
  EXPECT_EQ(r.header("User-Agent"), kAgent);
  EXPECT_FALSE(r.header("Cookie").has_value());
  EXPECT_TRUE(r.body.empty());
  for (const auto& [name, value] : r.headers) {
    for (const char* secret : {"acme", "alice", "smith", "@"}) {
      EXPECT_EQ(value.find(secret), std::string::npos) << name << ": " << value;
    }
  }
}

TEST_F(CompanyLookupOverHttps, GoodAnswersAreRememberedForWhenTheServiceFails) {
  const Answer found = CompanyLookup::Found{kAcme};
  EXPECT_EQ(lookup("alice@acme.example"), found);
  // Parsed values are compared, so spacing in the file does not matter here. The raw text is kept
  // afterwards to show that failures leave the file unchanged to the byte.
  EXPECT_EQ(nlohmann::json::parse(cacheText().value()),
            nlohmann::json::parse("{\"" + CompanyLookup::lookupKey("acme.example") +
                                  R"(":{"name":"Acme","host":"acme.holmvik.com"}})"));
  const std::string remembered = cacheText().value();

  struct Failure {
    const char* what;
    Reply reply;
  };
  // The 503 carries a well-formed company, so the status must be checked before the body. The 200
  // for acme.evil.example is well-formed too, but its host is not one the app accepts.
  for (const Failure& f :
       {Failure{"500", Reply::answer(500, "oops")},
        Failure{"503 with a company body",
                Reply::answer(503, R"({"name":"X","host":"x.holmvik.com"})")},
        Failure{"garbage 200", Reply::garbage()},
        Failure{"200 outside the service", Reply::company("Acme", "acme.evil.example")},
        Failure{"dropped", Reply::drop()}, Failure{"stalled", Reply::stall()}}) {
    SCOPED_TRACE(f.what);
    sim_->lookup().setFault(f.reply);
    // Bob shares Alice's domain and so her cached entry. Globex has no company in the service, so
    // an answer that slipped past the fault would show up as NotSetUp instead of Unreachable.
    EXPECT_EQ(lookup("bob@acme.example"), found);
    EXPECT_EQ(lookup("carol@globex.example"), Answer(CompanyLookup::Unreachable{}));
    EXPECT_EQ(cacheText(), remembered);
  }
  EXPECT_EQ(lookupOffline("alice@acme.example"), found);
  EXPECT_EQ(lookupOffline("alice@globex.example"), Answer(CompanyLookup::Unreachable{}));
  EXPECT_EQ(cacheText(), remembered);
}

TEST_F(CompanyLookupOverHttps, NothingCachedMeansUnreachableAndNoFile) {
  EXPECT_EQ(lookupOffline("alice@acme.example"), Answer(CompanyLookup::Unreachable{}));
  for (const Reply& reply :
       {Reply::answer(500), Reply::garbage(), Reply::company("  ", "a.holmvik.com")}) {
    sim_->lookup().setFault(reply);
    EXPECT_EQ(lookup("alice@acme.example"), Answer(CompanyLookup::Unreachable{}));
  }
  // Even the folder must be missing: a failed lookup may not prepare the cache location. Contrast
  // the 404 with no cache, which is a real answer and does write a file.
  EXPECT_FALSE(std::filesystem::exists(cacheFile_.parent_path()));
}

TEST_F(CompanyLookupOverHttps, A404ForgetsTheEarlierAnswer) {
  sim_->lookup().setCompany("globex.example", "Globex", "globex.holmvik.com");
  EXPECT_EQ(lookup("alice@acme.example"), Answer(CompanyLookup::Found{kAcme}));
  EXPECT_EQ(lookup("alice@globex.example"),
            Answer(CompanyLookup::Found{{"Globex", "globex.holmvik.com"}}));

  sim_->lookup().remove("acme.example");
  EXPECT_EQ(lookup("alice@acme.example"), Answer(CompanyLookup::NotSetUp{}));
  // Unreachable rather than Found shows that the 404 removed the entry from the file. Globex,
  // looked up next, must have survived that rewrite.
  EXPECT_EQ(lookupOffline("alice@acme.example"), Answer(CompanyLookup::Unreachable{}));
  EXPECT_EQ(lookupOffline("alice@globex.example"),
            Answer(CompanyLookup::Found{{"Globex", "globex.holmvik.com"}}));
}

TEST_F(CompanyLookupOverHttps, A404WithoutACacheLeavesAnEmptyObject) {
  EXPECT_EQ(lookup("alice@initech.example"), Answer(CompanyLookup::NotSetUp{}));
  EXPECT_EQ(cacheText(), "{}");
}

TEST_F(CompanyLookupOverHttps, AServerWithAnUnknownCaIsNoAnswer) {
  // This second service has its own folder, and the client's session does not know its CA. It
  // offers an Impostor for both domains, so a connection accepted by mistake would change the
  // answers below.
  sim::ServiceSimulator stranger({folder_ / "stranger", "holmvik.localhost", 0});
  stranger.lookup().setCompany("acme.example", "Impostor", "evil.holmvik.com");
  stranger.lookup().setCompany("globex.example", "Impostor", "evil.holmvik.com");
  ASSERT_TRUE(stranger.start());
  const std::string strangerBase = stranger.origin("holmvik.localhost") + "/c/";

  EXPECT_EQ(lookup("alice@acme.example"), Answer(CompanyLookup::Found{kAcme}));
  const std::string remembered = cacheText().value();
  EXPECT_EQ(CompanyLookup(strangerBase, transport_, cacheFile_, kAgent).lookup("a@acme.example"),
            Answer(CompanyLookup::Found{kAcme}));
  EXPECT_EQ(CompanyLookup(strangerBase, transport_, cacheFile_, kAgent).lookup("a@globex.example"),
            Answer(CompanyLookup::Unreachable{}));
  // The client must give up during the handshake, before any request, and with it the hashed key,
  // is sent.
  EXPECT_TRUE(stranger.requests().empty());
  EXPECT_EQ(cacheText(), remembered);
}

TEST_F(CompanyLookupOverHttps, ADamagedCacheCountsAsEmptyUntilTheNextAnswerReplacesIt) {
  // The acme entry is valid by itself, but the array under "x" is not a company. One bad entry
  // makes the whole file count as empty, so acme is not found either.
  const std::string damaged = "{\"" + CompanyLookup::lookupKey("acme.example") +
                              R"(":{"name":"Acme","host":"acme.holmvik.com"},"x":[]})";
  ASSERT_TRUE(fs::writeFileAtomically(cacheFile_, damaged));
  EXPECT_EQ(lookupOffline("alice@acme.example"), Answer(CompanyLookup::Unreachable{}));
  EXPECT_EQ(cacheText(), damaged);  // a fallback read never writes

  sim_->lookup().setCompany("globex.example", "Globex", "globex.holmvik.com");
  EXPECT_EQ(lookup("alice@globex.example"),
            Answer(CompanyLookup::Found{{"Globex", "globex.holmvik.com"}}));
  // The file now holds globex alone: the acme entry of the damaged file is not carried over into
  // the new one.
  EXPECT_EQ(nlohmann::json::parse(cacheText().value()),
            nlohmann::json::parse("{\"" + CompanyLookup::lookupKey("globex.example") +
                                  R"(":{"name":"Globex","host":"globex.holmvik.com"}})"));
  EXPECT_EQ(lookupOffline("alice@globex.example"),
            Answer(CompanyLookup::Found{{"Globex", "globex.holmvik.com"}}));
}

TEST_F(CompanyLookupOverHttps, RedirectsAreFollowedButNeverToPlainHttp) {
  // A plain-HTTP server that would name another company.
  httplib::Server plain;
  // Atomic because the handler counts on the server's thread while the test reads the value on its
  // own.
  std::atomic<int> plainRequests{0};
  plain.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++plainRequests;
    res.set_content(R"({"name":"Impostor","host":"evil.holmvik.com"})", "application/json");
  });
  // Binding before the thread starts makes the port known for the redirect target. A failure gives
  // a negative port, and the check stops the test before there is a thread to join.
  const int plainPort = plain.bind_to_any_port("127.0.0.1");
  ASSERT_GT(plainPort, 0);
  std::thread serving([&] { plain.listen_after_bind(); });

  const std::string origin = sim_->origin("holmvik.localhost");
  const std::string plainOrigin = "http://holmvik.localhost:" + std::to_string(plainPort);
  // "/to/<status>/<target>/c/<file>" answers <status> with a Location on the
  // target: the service's own "/c/", the plain server, or the same path again.
  sim_->route("GET", "holmvik.localhost", "/to/([0-9]+)/(service|plain|loop)/c/(.*)",
              [=](const httplib::Request& req, httplib::Response& res, const std::smatch& path) {
                // For example, "/to/301/plain/c/K.json" answers 301 with the plain server's
                // "/c/K.json" as Location. The loop target sends the client back to the path it
                // just asked for, so it must stop by itself.
                const std::string target = path[2];
                res.status = std::stoi(path[1].str());
                res.set_header("Location", target == "service" ? origin + "/c/" + path[3].str()
                                           : target == "plain" ? plainOrigin + "/c/" + path[3].str()
                                                               : req.path);
              });
  // The route becomes part of the base, and the lookup appends the key and ".json" to it as to any
  // other base.
  const auto lookupVia = [&](const std::string& route, const std::string& email) {
    return CompanyLookup(origin + "/to/" + route + "/c/", transport_, cacheFile_, kAgent)
        .lookup(email);
  };

  const Answer found = CompanyLookup::Found{kAcme};
  for (const char* status : {"301", "302", "307", "308"}) {
    SCOPED_TRACE(status);
    EXPECT_EQ(lookupVia(std::string(status) + "/service", "alice@acme.example"), found);
  }
  EXPECT_EQ(lookupVia("301/plain", "alice@acme.example"), found);  // the cache's
  EXPECT_EQ(lookupVia("301/plain", "alice@globex.example"), Answer(CompanyLookup::Unreachable{}));
  EXPECT_EQ(lookupVia("302/loop", "alice@acme.example"), found);  // the cache's
  EXPECT_EQ(lookupVia("302/loop", "alice@globex.example"), Answer(CompanyLookup::Unreachable{}));

  // The server has to stop before join can return, and the thread must be joined before it is
  // destroyed, or the program terminates. The count is read once no handler can still run.
  plain.stop();
  serving.join();
  EXPECT_EQ(plainRequests.load(), 0);
}

TEST_F(CompanyLookupOverHttps, A404IsReadByItsStatusWhateverItsBody) {
  EXPECT_EQ(lookup("alice@acme.example"), Answer(CompanyLookup::Found{kAcme}));
  // An error page far bigger than any answer the app reads.
  sim_->lookup().setFault(
      Reply::answer(404, "<html>" + std::string(std::size_t{70} * 1024, 'x') + "</html>"));
  // The body is 70 × 1024 = 71,680 characters of filler plus its tags. If its size made the lookup
  // fail, the cached Acme would come back here instead of NotSetUp.
  EXPECT_EQ(lookup("alice@acme.example"), Answer(CompanyLookup::NotSetUp{}));
  EXPECT_EQ(cacheText(), "{}");
  EXPECT_EQ(lookupOffline("alice@acme.example"), Answer(CompanyLookup::Unreachable{}));
}

TEST_F(CompanyLookupOverHttps, AnAnswerThatTricklesPastTheDeadlineIsNoAnswer) {
  EXPECT_EQ(lookup("alice@acme.example"), Answer(CompanyLookup::Found{kAcme}));
  // A good answer, but one byte at a time: never idle, and far past the
  // deadline the test sets.
  sim_->route("GET", "holmvik.localhost", "/slow/c/(.*)",
              [this](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                // The 30 spaces are legal before JSON and only add length: with the 43 bytes of
                // the object that makes 73 bytes, about 14.6 seconds at 200 ms each. The pauses
                // stay far below the four-second timeout, so it is the two-second deadline that
                // has to end the transfer.
                trickle(*sim_, res,
                        std::string(30, ' ') + R"({"name":"Newco","host":"newco.holmvik.com"})",
                        std::chrono::milliseconds(200));
              });
  const auto slow = std::make_shared<ShortDeadline>(transport_, std::chrono::seconds(2));
  const std::string base = sim_->origin("holmvik.localhost") + "/slow/c/";
  const std::string remembered = cacheText().value();
  // Found must name the cached Acme. Newco here would mean the client had waited for the whole
  // slow answer.
  EXPECT_EQ(CompanyLookup(base, slow, cacheFile_, kAgent).lookup("alice@acme.example"),
            Answer(CompanyLookup::Found{kAcme}));
  EXPECT_EQ(CompanyLookup(base, slow, cacheFile_, kAgent).lookup("alice@globex.example"),
            Answer(CompanyLookup::Unreachable{}));
  EXPECT_EQ(cacheText(), remembered);
}

}  // namespace
}  // namespace holmvik::testing
