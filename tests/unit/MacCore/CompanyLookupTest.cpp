#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "MacCore/CompanyLookup.h"
#include "MacCore/FileSystem.h"

namespace {

using holmvik::Company;
using holmvik::CompanyLookup;
using holmvik::HttpRequest;
using holmvik::HttpResponse;
using holmvik::HttpResult;
using holmvik::TransportError;
namespace stdfs = std::filesystem;

// Answers every request with one scripted result and keeps what was sent.
class FakeTransport : public holmvik::HttpTransport {
 public:
  HttpResult send(const HttpRequest& request) override {
    std::lock_guard lock(mutex_);
    sent.push_back(request);
    return next;
  }
  void warmUp() override { ++warmUps; }
  HttpResult next = TransportError::connect;
  int warmUps = 0;
  std::vector<HttpRequest> sent;

 private:
  std::mutex mutex_;
};

HttpResult status(long code, std::string body = {}) {
  return HttpResponse{code, {}, std::move(body)};
}

const std::string kBase = "https://holmvik.com/c/";
const std::string kAgent = "Holmvik-Mac/1.0.0 (1)";
const Company kAcme{"Acme", "acme.holmvik.com"};
const std::string kAcmeBody = R"({"name":"Acme","host":"acme.holmvik.com"})";
const std::string kOtherEntry =
    R"("0123456789abcdef0123456789abcdef":{"name":"Other","host":"o.holmvik.com"})";

class CompanyLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = stdfs::temp_directory_path() /
            ("company-lookup-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    stdfs::remove_all(root_);
    folder_ = root_ / "Holmvik" / "CompanyLookup";
    file_ = folder_ / "answers.json";
    transport_ = std::make_shared<FakeTransport>();
  }
  void TearDown() override { stdfs::remove_all(root_); }

  CompanyLookup::Answer lookup(std::string_view email, std::string base = kBase) {
    return CompanyLookup(std::move(base), transport_, file_, kAgent).lookup(email);
  }
  std::optional<std::string> cacheText() const { return holmvik::fs::readFile(file_); }
  static std::string acmeKey() { return CompanyLookup::lookupKey("acme.example"); }
  // The cache holding Acme under its key and one unrelated entry.
  std::string cacheWithAcme(const std::string& acmeEntry = kAcmeBody) const {
    return "{\"" + acmeKey() + "\":" + acmeEntry + "," + kOtherEntry + "}";
  }

  stdfs::path root_, folder_, file_;
  std::shared_ptr<FakeTransport> transport_;
};

TEST_F(CompanyLookupTest, UnusableAddressNeitherAsksNorTouchesTheCache) {
  for (const char* typed :
       {"", "alice", "@acme.example", "alice@acme", "alice@acme_corp.example"}) {
    EXPECT_EQ(lookup(typed), CompanyLookup::Answer(CompanyLookup::Malformed{})) << typed;
  }
  EXPECT_TRUE(transport_->sent.empty());
  EXPECT_FALSE(stdfs::exists(root_));
}

TEST_F(CompanyLookupTest, WarmingUpReadiesTheSessionAndSendsNothing) {
  CompanyLookup::warmUp(*transport_);
  EXPECT_EQ(transport_->warmUps, 1);
  EXPECT_TRUE(transport_->sent.empty());
  // A lookup afterwards is unchanged.
  transport_->next = status(200, kAcmeBody);
  EXPECT_EQ(lookup("ann@acme.example"), CompanyLookup::Answer(CompanyLookup::Found{kAcme}));
}

TEST_F(CompanyLookupTest, SendsOnlyTheKeyWithTheAgreedHeaders) {
  transport_->next = status(404);
  lookup("  Alice.Smith@ACME.example\n");
  lookup("bob@acme.example", "https://holmvik.com/c");           // a base without the slash
  lookup("bob@acme.example", "https://holmvik.com/c/?v=1#top");  // its query is no part of it
  ASSERT_EQ(transport_->sent.size(), 3u);
  for (const HttpRequest& r : transport_->sent) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url, kBase + acmeKey() + ".json");
    EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{
                             {"Accept", "application/json"}, {"User-Agent", kAgent}}));
    EXPECT_FALSE(r.body.has_value());
    EXPECT_EQ(r.timeout, std::chrono::seconds(8));
    EXPECT_TRUE(r.reloadIgnoringCache);
    EXPECT_FALSE(r.handleCookies);
    EXPECT_EQ(r.url.find("acme"), std::string::npos);
    EXPECT_EQ(r.url.find("alice"), std::string::npos);
  }
}

// Every outcome of the request against an empty and a filled cache.
TEST_F(CompanyLookupTest, OutcomeTable) {
  const CompanyLookup::Answer found = CompanyLookup::Found{kAcme};
  const CompanyLookup::Answer notSetUp = CompanyLookup::NotSetUp{};
  const CompanyLookup::Answer unreachable = CompanyLookup::Unreachable{};
  const std::string filled = cacheWithAcme(R"({"name":"Acme Old","host":"old.holmvik.com"})");
  const CompanyLookup::Answer cachedOld = CompanyLookup::Found{{"Acme Old", "old.holmvik.com"}};
  const std::string fresh = "{\"" + acmeKey() + "\":" + kAcmeBody + "}";
  const std::string updated = cacheWithAcme();
  const std::string forgotten = "{" + kOtherEntry + "}";

  struct Case {
    const char* what;
    HttpResult result;
    std::optional<std::string> before;  // none: no cache file
    CompanyLookup::Answer answer;
    std::optional<std::string> after;  // none: still no file
  };
  const std::vector<Case> cases = {
      {"good 200", status(200, kAcmeBody), {}, found, fresh},
      {"good 200 replaces", status(200, kAcmeBody), filled, found, updated},
      {"good 200 trims the name",
       status(200, R"({"name":"  Acme\n","host":"acme.holmvik.com"})"),
       {},
       found,
       fresh},
      {"good 200 over damage", status(200, kAcmeBody), "[1,2]", found, fresh},
      {"404 forgets", status(404, kAcmeBody), filled, notSetUp, forgotten},
      {"404 makes a file", status(404), {}, notSetUp, "{}"},
      {"404 repairs damage", status(404), "{\"k\":1}", notSetUp, "{}"},
      {"500 cached", status(500), filled, cachedOld, filled},
      {"500 empty", status(500), {}, unreachable, {}},
      {"201", status(201, kAcmeBody), filled, cachedOld, filled},
      {"302", status(302), {}, unreachable, {}},
      {"403", status(403), filled, cachedOld, filled},
      {"200 host outside", status(200, R"({"name":"Acme","host":"acme.example.com"})"), filled,
       cachedOld, filled},
      {"200 blank name",
       status(200, R"({"name":"  ","host":"acme.holmvik.com"})"),
       {},
       unreachable,
       {}},
      {"200 not json", status(200, "<html>"), filled, cachedOld, filled},
      {"200 array", status(200, "[]"), {}, unreachable, {}},
      {"timeout", TransportError::timeout, filled, cachedOld, filled},
      {"tls", TransportError::tls, {}, unreachable, {}},
      {"resolve", TransportError::resolve, filled, cachedOld, filled},
      {"connect", TransportError::connect, filled, cachedOld, filled},
      {"protocol", TransportError::protocol, {}, unreachable, {}},
      {"header lines past their cap", TransportError::tooLarge, filled, cachedOld, filled},
      {"aborted", TransportError::aborted, filled, cachedOld, filled},
      {"damaged cache", TransportError::connect, cacheWithAcme(R"({"name":"Acme"})"), unreachable,
       cacheWithAcme(R"({"name":"Acme"})")},
      {"cached host no longer valid", TransportError::connect,
       cacheWithAcme(R"({"name":"Acme","host":"acme.example.com"})"), unreachable,
       cacheWithAcme(R"({"name":"Acme","host":"acme.example.com"})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stdfs::remove_all(root_);
    if (c.before) {
      ASSERT_TRUE(holmvik::fs::writeFileAtomically(file_, *c.before));
    }
    transport_->next = c.result;
    EXPECT_EQ(lookup("alice@acme.example"), c.answer);
    const auto text = cacheText();
    ASSERT_EQ(text.has_value(), c.after.has_value());
    if (!text) continue;
    if (c.before && *c.before == *c.after) {
      EXPECT_EQ(*text, *c.after);  // untouched, byte for byte
    } else {
      EXPECT_EQ(nlohmann::json::parse(*text), nlohmann::json::parse(*c.after));
    }
  }
}

TEST_F(CompanyLookupTest, RemembersAcrossLookupsUntilThe404) {
  const CompanyLookup::Answer found = CompanyLookup::Found{kAcme};
  transport_->next = status(200, kAcmeBody);
  EXPECT_EQ(lookup("alice@acme.example"), found);
  transport_->next = TransportError::connect;
  EXPECT_EQ(lookup("Bob@Acme.Example"), found);  // same domain, same entry
  transport_->next = status(404);
  EXPECT_EQ(lookup("alice@acme.example"), CompanyLookup::Answer(CompanyLookup::NotSetUp{}));
  transport_->next = TransportError::connect;
  EXPECT_EQ(lookup("alice@acme.example"), CompanyLookup::Answer(CompanyLookup::Unreachable{}));
}

TEST_F(CompanyLookupTest, ABaseThatIsNoUrlAsksNobodyAndFallsBackToTheCache) {
  ASSERT_TRUE(holmvik::fs::writeFileAtomically(file_, cacheWithAcme()));
  transport_->next = status(404);
  EXPECT_EQ(lookup("alice@acme.example", "holmvik.com/c/"),
            CompanyLookup::Answer(CompanyLookup::Found{kAcme}));
  EXPECT_EQ(lookup("alice@acme.example", "https://holmvik .com/c/"),
            CompanyLookup::Answer(CompanyLookup::Found{kAcme}));
  EXPECT_TRUE(transport_->sent.empty());
}

// Confirming what the cache holds costs a read, not a rewrite: the file is the
// same file (same inode), byte for byte.
TEST_F(CompanyLookupTest, TheSameAnswerDoesNotRewriteTheCache) {
  const auto inode = [this] {
    struct stat st {};
    EXPECT_EQ(::stat(file_.c_str(), &st), 0);
    return st.st_ino;
  };
  const std::string stored = cacheWithAcme();
  ASSERT_TRUE(holmvik::fs::writeFileAtomically(file_, stored));
  const auto before = inode();
  transport_->next = status(200, kAcmeBody);
  EXPECT_EQ(lookup("alice@acme.example"), CompanyLookup::Answer(CompanyLookup::Found{kAcme}));
  transport_->next = status(404);
  EXPECT_EQ(lookup("carol@globex.example"), CompanyLookup::Answer(CompanyLookup::NotSetUp{}));
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(cacheText(), stored);

  // Members beside the entry change nothing; a changed entry is written.
  transport_->next = status(200, R"({"name":"Acme","host":"acme.holmvik.com","x":1})");
  lookup("alice@acme.example");
  EXPECT_EQ(inode(), before);
  transport_->next = status(200, R"({"name":"Acme Corp","host":"acme.holmvik.com"})");
  lookup("alice@acme.example");
  EXPECT_NE(inode(), before);
  EXPECT_EQ(
      nlohmann::json::parse(cacheText().value()),
      nlohmann::json::parse(cacheWithAcme(R"({"name":"Acme Corp","host":"acme.holmvik.com"})")));
}

TEST_F(CompanyLookupTest, ANullSessionCountsAsNoConnection) {
  EXPECT_EQ(CompanyLookup(kBase, nullptr, file_, kAgent).lookup("alice@acme.example"),
            CompanyLookup::Answer(CompanyLookup::Unreachable{}));
}

TEST_F(CompanyLookupTest, NoCacheFileMeansTheDefaultLocation) {
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  transport_->next = status(404);
  CompanyLookup(kBase, transport_, std::nullopt, kAgent).lookup("alice@acme.example");
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  EXPECT_EQ(cacheText(), "{}");
}

}  // namespace
