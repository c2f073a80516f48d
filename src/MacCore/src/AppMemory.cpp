/*
 * Keeps two values in the defaults store handed to the constructor: a company, as the bytes of its
 * JSON, and an installation ID, as text. Both are checked again on each read, since the store may
 * hold something else under the same key. A company that fails the check reads as none, while an
 * ID that fails is replaced by a fresh one.
 */
#include "MacCore/AppMemory.h"

#include <openssl/rand.h>

#include <array>
#include <random>

#include "MacCore/CompanyLookup.h"

namespace holmvik {
namespace {

constexpr const char* kCompanyKey = "company";
constexpr const char* kInstallationKey = "installationID";

// Whole-text match of [A-Za-z0-9-]{8,100}.
bool isInstallationID(const std::string& text) {
  if (text.size() < 8 || text.size() > 100) return false;
  for (const char c : text) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A random (version 4) UUID in its upper-case 36-character text form.
std::string newUUID() {
  std::array<unsigned char, 16> bytes{};
  // When OpenSSL cannot give random bytes, each byte is the low eight bits of one random_device
  // draw.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    std::random_device rd;
    for (auto& b : bytes) b = static_cast<unsigned char>(rd());
  }
  // The top four bits of byte 6 become 0100, the version, and the top two of byte 8 become 10, the
  // variant: 0xFF turns into 0x4F and 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace

AppMemory::AppMemory(std::shared_ptr<DefaultsStore> defaults) : defaults_(std::move(defaults)) {}

std::optional<Company> AppMemory::company() const {
  const auto stored = defaults_->get(kCompanyKey);
  if (!stored) return std::nullopt;
  // Only a data value counts; anything else stays in the store untouched.
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*stored);
  if (!bytes) return std::nullopt;
  const std::string json(bytes->begin(), bytes->end());
  auto company = Company::fromJson(std::string_view(json));
  // A stored company whose host fails isCompanyHost() reads as none but stays in the store.
  if (!company || !CompanyLookup::isCompanyHost(company->host)) return std::nullopt;
  return company;
}

bool AppMemory::remember(const std::optional<Company>& company) {
  if (!company) return defaults_->remove(kCompanyKey);
  const std::string json = company->toJson();
  return defaults_->set(kCompanyKey, std::vector<std::uint8_t>(json.begin(), json.end()));
}

std::string AppMemory::installationID() {
  if (const auto stored = defaults_->get(kInstallationKey)) {
    if (const auto* text = std::get_if<std::string>(&*stored); text && isInstallationID(*text)) {
      return *text;
    }
  }
  std::string id = newUUID();
  // The new ID has 32 digits and 4 hyphens, so it passes isInstallationID() when a later call
  // reads it back.
  defaults_->set(kInstallationKey, id);
  return id;
}

}  // namespace holmvik
