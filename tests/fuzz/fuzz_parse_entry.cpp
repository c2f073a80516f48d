// The lookup answer comes from the network.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MacCore/CompanyLookup.h"
#include "MacCore/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto company = holmvik::CompanyLookup::parseEntry(body);
  if (!company) return 0;
  // A found company has a trimmed name of 1 to 120 characters and a company host, and passes
  // the checks again as it is.
  namespace unicode = holmvik::unicode;
  const std::size_t length = unicode::graphemeCount(company->name);
  if (length == 0 || length > 120) std::abort();
  if (unicode::trimWhitespace(company->name) != company->name) std::abort();
  if (!holmvik::CompanyLookup::isCompanyHost(company->host)) std::abort();
  if (holmvik::CompanyLookup::validated(company->name, company->host) != company) std::abort();
  if (holmvik::CompanyLookup::parseEntry(company->toJson()) != company) std::abort();
  return 0;
}
