// The stored company and installation identifier come from the defaults file, which anything
// running as the user can change. The first byte says how the rest is stored.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MacCore/AppMemory.h"
#include "MacCore/CompanyLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t how = data[0];
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  const std::string text(bytes.begin(), bytes.end());
  auto store = std::make_shared<holmvik::MemoryDefaultsStore>();
  store->set("company", how & 1 ? holmvik::DefaultsValue(text) : holmvik::DefaultsValue(bytes));
  store->set("installationID",
             how & 2 ? holmvik::DefaultsValue(bytes) : holmvik::DefaultsValue(text));
  holmvik::AppMemory memory(store);

  if (const auto company = memory.company()) {
    if (!holmvik::CompanyLookup::isCompanyHost(company->host)) std::abort();
    // It stays stored as it was: reading never changes the store.
    if (memory.company() != company) std::abort();
  }
  const std::string id = memory.installationID();
  if (id.size() < 8 || id.size() > 100) std::abort();
  for (const char c : id) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) std::abort();
  }
  // Kept once made or read.
  if (memory.installationID() != id) std::abort();
  return 0;
}
