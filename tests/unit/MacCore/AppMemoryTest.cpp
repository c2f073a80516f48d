#include <gtest/gtest.h>

#include "MacCore/AppMemory.h"
#include "MacCore/CompanyLookup.h"
#include "MacCore/ServerAddress.h"
#include "MacCore/Settings.h"

using holmvik::AppMemory;
using holmvik::Company;
using holmvik::DefaultsValue;
using holmvik::MemoryDefaultsStore;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string host(const std::string& label) {
  return label + "." + holmvik::settings().serviceDomain;
}

Bytes bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Upper-case 8-4-4-4-12 hexadecimal groups with the version 4 and variant bits.
bool isNewUUID(const std::string& id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return id[14] == '4' && std::string_view("89AB").find(id[19]) != std::string_view::npos;
}

class AppMemoryTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryDefaultsStore> store_ = std::make_shared<MemoryDefaultsStore>();
  AppMemory memory_{store_};
};

}  // namespace

TEST_F(AppMemoryTest, RemembersAndForgetsTheCompany) {
  EXPECT_EQ(memory_.company(), std::nullopt);
  const Company acme{"Acme \u00c9l\u00e9ments", host("acme")};
  memory_.remember(acme);
  EXPECT_EQ(memory_.company(), acme);
  EXPECT_TRUE(std::holds_alternative<Bytes>(*store_->get("company")));
  memory_.remember(std::nullopt);
  EXPECT_EQ(store_->get("company"), std::nullopt);
  EXPECT_EQ(memory_.company(), std::nullopt);
}

TEST_F(AppMemoryTest, UnusableStoredCompanyReadsAsNothingAndStays) {
  const std::string good = host("acme");
  const DefaultsValue stored[] = {
      bytes("not json"),
      bytes(R"({"name":"Acme"})"),
      bytes(R"({"name":"Acme","host":"acme.example.org"})"),
      bytes(R"({"name":"Acme","host":"Acme.)" + holmvik::settings().serviceDomain + "\"}"),
      bytes(R"({"name":"Acme","host":")" + holmvik::settings().serviceDomain + "\"}"),
      std::string(R"({"name":"Acme","host":")" + good + "\"}"),
  };
  for (const auto& value : stored) {
    store_->set("company", value);
    EXPECT_EQ(memory_.company(), std::nullopt);
    EXPECT_EQ(store_->get("company"), value);
  }
}

TEST_F(AppMemoryTest, StoredNameIsNotCheckedAgain) {
  store_->set("company", bytes(R"({"name":"  ","host":")" + host("acme") + "\",\"id\":3}"));
  EXPECT_EQ(memory_.company(), (Company{"  ", host("acme")}));
}

TEST_F(AppMemoryTest, InstallationIDIsMadeOnceAndKept) {
  const std::string id = memory_.installationID();
  EXPECT_TRUE(isNewUUID(id)) << id;
  EXPECT_EQ(store_->get("installationID"), DefaultsValue(id));
  EXPECT_EQ(memory_.installationID(), id);
  EXPECT_EQ(AppMemory(store_).installationID(), id);
  EXPECT_NE(AppMemory(std::make_shared<MemoryDefaultsStore>()).installationID(), id);
}

TEST_F(AppMemoryTest, StoredInstallationIDIsCheckedAsAWhole) {
  struct Case {
    DefaultsValue stored;
    bool kept;
  } cases[] = {
      {std::string("abcdefgh"), true},
      {std::string(100, 'Z'), true},
      {std::string("0f6c2b1e-6a4d-4c1b-9e0a-3b2c1d0e9f8a"), true},
      {std::string("abc"), false},
      {std::string("abcdefg"), false},
      {std::string(101, 'a'), false},
      {std::string("abcd_efgh"), false},
      {std::string("abcd efgh"), false},
      {std::string("abcdefgh\n"), false},
      {std::string("abcdefgh\u00e9"), false},
      {std::string(), false},
      {bytes("abcdefgh"), false},
  };
  for (const auto& c : cases) {
    store_->set("installationID", c.stored);
    const std::string id = memory_.installationID();
    if (c.kept) {
      EXPECT_EQ(DefaultsValue(id), c.stored);
    } else {
      EXPECT_TRUE(isNewUUID(id)) << id;
      EXPECT_EQ(store_->get("installationID"), DefaultsValue(id));
    }
  }
}

TEST(ServerAddress, Addresses) {
  EXPECT_EQ(holmvik::ServerAddress::lookup(), holmvik::CompanyLookup::lookupBase());
  // Unit tests run with the production settings: no port.
  EXPECT_EQ(holmvik::ServerAddress::company(host("acme")), "https://" + host("acme"));
}
