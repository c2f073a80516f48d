#include <gtest/gtest.h>

#include <unordered_set>

#include "MacCore/Company.h"

using holmvik::Company;

TEST(Company, EqualityIsCanonicalAndCaseSensitive) {
  const Company precomposed{"Caf\u00e9", "cafe.holmvik.com"};
  const Company combining{"Cafe\u0301", "cafe.holmvik.com"};
  EXPECT_EQ(precomposed, combining);
  EXPECT_EQ(std::hash<Company>{}(precomposed), std::hash<Company>{}(combining));
  EXPECT_NE((Company{"Acme", "acme.holmvik.com"}), (Company{"ACME", "acme.holmvik.com"}));
  EXPECT_NE((Company{"Acme", "acme.holmvik.com"}), (Company{"Acme", "Acme.holmvik.com"}));
  std::unordered_set<Company> set{precomposed};
  EXPECT_TRUE(set.contains(combining));
}

TEST(Company, JsonForm) {
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"name":"Acme","host":"acme.holmvik.com"})", true},
      {R"({"name":"Acme","host":"acme.holmvik.com","id":7})", true},
      {R"({"name":"Acme"})", false},
      {R"({"name":1,"host":"acme.holmvik.com"})", false},
      {R"(["Acme","acme.holmvik.com"])", false},
      {"not json", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Company::fromJson(std::string_view(c.json)).has_value(), c.ok) << c.json;
  }
  const Company acme{"Acme \"A\"", "acme.holmvik.com"};
  EXPECT_EQ(Company::fromJson(std::string_view(acme.toJson())), acme);
  EXPECT_EQ(acme.toJson(), R"({"host":"acme.holmvik.com","name":"Acme \"A\""})");
}
