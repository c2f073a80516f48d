#include <gtest/gtest.h>

#include <string>

#include "AnswerCache.h"
#include "DefaultsFile.h"
#include "MacCore/BoundedJson.h"
#include "MacCore/Company.h"
#include "MacCore/CompanyLookup.h"
#include "MacCore/DesktopSignIn.h"
#include "MacCore/JsValue.h"
#include "MacCore/WindowFrameFile.h"

namespace {

using holmvik::kJsonMaxDepth;

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// An array nested `depth` levels deep around `inner`.
std::string nested(std::size_t depth, const std::string& inner = "1") {
  return repeat("[", depth) + inner + repeat("]", depth);
}

TEST(BoundedJson, DepthIsCountedOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t max;
    bool within;
  } cases[] = {
      {"1", 0, true},
      {"[]", 0, false},
      {"[]", 1, true},
      {R"({"a":[{"b":[]}]})", 4, true},
      {R"({"a":[{"b":[]}]})", 3, false},
      {R"(["[[[[", "{{{{"])", 1, true},
      {R"(["\"[[[["])", 1, true},     // an escaped quote does not end the string
      {R"(["\\", [[]]])", 2, false},  // an escaped backslash does
      {"]]]][[", 2, true},            // not JSON: for the parser to refuse
      {nested(kJsonMaxDepth), kJsonMaxDepth, true},
      {nested(kJsonMaxDepth + 1), kJsonMaxDepth, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holmvik::jsonDepthWithin(c.text, c.max), c.within) << c.text.substr(0, 80);
  }
  EXPECT_FALSE(holmvik::parseBoundedJson(nested(kJsonMaxDepth)).is_discarded());
  EXPECT_TRUE(holmvik::parseBoundedJson(nested(kJsonMaxDepth + 1)).is_discarded());
  // A million levels are refused at the 65th bracket.
  EXPECT_TRUE(holmvik::parseBoundedJson(std::string(1000000, '[')).is_discarded());
}

// Each reader of outside JSON, with a member nested to the bound and one past it:
// at the bound the document reads as before, past it as malformed.
TEST(BoundedJson, EveryReaderTreatsTooDeepAsMalformed) {
  const std::string entry = R"("name":"Acme","host":"acme.holmvik.com")";
  for (const std::size_t depth : {kJsonMaxDepth - 1, kJsonMaxDepth}) {
    const bool ok = depth < kJsonMaxDepth;  // the member sits one level below the top
    SCOPED_TRACE(depth);
    const std::string extra = ",\"x\":" + nested(depth);
    const std::string object = std::string("{").append(entry).append(extra).append("}");

    EXPECT_EQ(holmvik::CompanyLookup::parseEntry(object).has_value(), ok);
    EXPECT_EQ(holmvik::Company::fromJson(std::string_view(object)).has_value(), ok);
    EXPECT_EQ(holmvik::DesktopSignIn::refusalReason(R"({"reason":"expired")" + extra + "}"),
              ok ? "expired" : "failed");
    // The answer cache and the window state nest one level more.
    const std::string deeper = ",\"x\":" + nested(depth - 1);
    EXPECT_EQ(holmvik::AnswerCache::parse(
                  std::string(R"({"k":{)").append(entry).append(deeper).append("}}"))
                  .size(),
              ok ? 1u : 0u);
    EXPECT_EQ(holmvik::WindowFrameFile::parse(
                  R"({"main":{"width":800,"height":600)" + deeper + "}}", "main")
                  .has_value(),
              ok);
    EXPECT_EQ(holmvik::defaultsfile::parse(R"({"a":"1")" + extra + "}").contains("a"), ok);
    EXPECT_EQ(holmvik::jsValueFromJson(R"({"kind":"ask")" + extra + "}").has_value(), ok);
  }
}

TEST(BoundedJson, PageValuesConvertBothWays) {
  using holmvik::JsValue;
  const auto value =
      holmvik::jsValueFromJson(R"({"kind":"show","n":[1,2.5,-3e2,true,null,"t\u00e9xt"],"o":{}})");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, JsValue(JsValue::Object{
                        {"kind", "show"},
                        {"n", JsValue::Array{1, 2.5, -300.0, true, nullptr, "t\u00e9xt"}},
                        {"o", JsValue::Object{}}}));
  EXPECT_EQ(holmvik::jsValueFromJson(holmvik::jsonFromJsValue(*value)), value);
  EXPECT_EQ(holmvik::jsValueFromJson("undefined"), std::nullopt);
  EXPECT_EQ(holmvik::jsValueFromJson(nested(kJsonMaxDepth + 1)), std::nullopt);

  // A value built deeper than the bound is written with null in its place.
  JsValue deep = 1;
  for (std::size_t i = 0; i < kJsonMaxDepth + 1; ++i) deep = JsValue(JsValue::Array{deep});
  EXPECT_EQ(holmvik::jsonFromJsValue(deep), nested(kJsonMaxDepth, "null"));
  EXPECT_EQ(holmvik::jsonFromJsValue(JsValue(std::string("a\xff"))), "\"a\xef\xbf\xbd\"");
}

}  // namespace
