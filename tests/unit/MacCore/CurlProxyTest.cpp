#include <gtest/gtest.h>

#include "CurlProxy.h"

namespace holmvik {
namespace {

TEST(CurlProxyTest, TheResolversAnswersBecomeCurlsProxies) {
  const struct {
    const char* answer;
    std::optional<std::string> proxy;
  } cases[] = {
      {"direct://", ""},
      {"DIRECT://", ""},
      {"http://proxy.example:3128", "http://proxy.example:3128"},
      {"http://user:p%40ss@proxy.example:3128", "http://user:p%40ss@proxy.example:3128"},
      {"https://proxy.example:443", "https://proxy.example:443"},
      // The system's SOCKS 5 leaves the name to the proxy.
      {"socks5://127.0.0.1:1080", "socks5h://127.0.0.1:1080"},
      {"socks://127.0.0.1:1080", "socks5h://127.0.0.1:1080"},
      {"socks4a://127.0.0.1:1080", "socks4a://127.0.0.1:1080"},
      {"socks4://127.0.0.1:1080", "socks4://127.0.0.1:1080"},
      {"ftp://proxy.example:21", std::nullopt},
      {"http://", std::nullopt},
      {"proxy.example:3128", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(curlProxyFor(c.answer), c.proxy) << c.answer;
}

}  // namespace
}  // namespace holmvik
