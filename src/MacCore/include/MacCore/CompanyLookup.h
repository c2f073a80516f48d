#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "MacCore/Company.h"
#include "MacCore/HttpSession.h"

namespace holmvik {

// From a typed work e-mail to a company, through a hashed-domain lookup with
// an answer cache on disk. Only the hashed key ever leaves the machine.
class CompanyLookup {
 public:
  struct Found {
    Company company;
    friend bool operator==(const Found&, const Found&) = default;
  };
  struct NotSetUp {
    friend bool operator==(const NotSetUp&, const NotSetUp&) = default;
  };
  struct Malformed {
    friend bool operator==(const Malformed&, const Malformed&) = default;
  };
  struct Unreachable {
    friend bool operator==(const Unreachable&, const Unreachable&) = default;
  };
  using Answer = std::variant<Found, NotSetUp, Malformed, Unreachable>;

  // `cacheFile` none: defaultCacheFile().
  CompanyLookup(std::string base, std::shared_ptr<HttpTransport> session,
                std::optional<std::filesystem::path> cacheFile, std::string userAgent);

  // Blocks while it waits for the network (at most 8 s without progress, 40 s
  // in all); run it off the main thread. Never throws.
  Answer lookup(std::string_view email) const;

  // Does the first lookup's one-off work ahead (the session's trust store,
  // the Unicode and hashing set-up) on a fixed address. Blocking; sends
  // nothing.
  static void warmUp(HttpTransport& session);

  // $XDG_DATA_HOME/Holmvik/CompanyLookup/answers.json.
  static std::filesystem::path defaultCacheFile();
  // "https://" + service domain (+ demo port) + "/c/".
  static const std::string& lookupBase();

  // Pure operations.
  static std::optional<std::string> domain(std::string_view typed);
  static std::string lookupKey(std::string_view domain);
  static bool isCompanyHost(std::string_view host);
  static std::optional<Company> validated(std::string_view name, std::string_view host);
  static std::optional<Company> parseEntry(std::string_view body);

  static constexpr std::chrono::seconds requestTimeout{8};
  static constexpr std::size_t maxAnswerBytes = std::size_t{64} * 1024;
  // The whole lookup, however steadily it trickles. A full-size answer over a
  // 56 kbit/s line takes about 10 s, after a connect phase of at most 8 s.
  static constexpr std::chrono::seconds requestDeadline{40};

 private:
  std::string base_;
  std::shared_ptr<HttpTransport> session_;
  std::filesystem::path cacheFile_;
  std::string userAgent_;
};

}  // namespace holmvik
