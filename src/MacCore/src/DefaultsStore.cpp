#include "MacCore/DefaultsStore.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "MacCore/FileSystem.h"

// File format of FileDefaultsStore: one JSON object whose members are the keys.
// A text value is a JSON string; a data value is an object with the single
// member "data" holding the bytes in standard base64 with padding:
//
//   {"installationID": "0F6C...", "company": {"data": "eyJob3N0Ijo..."}}
//
// Members of any other shape read as absent and are kept untouched by writes.

namespace holmvik {
namespace {

using nlohmann::json;

std::string toBase64(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return {};
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::vector<std::uint8_t>{};
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t size = static_cast<std::size_t>(n);
  std::size_t pad = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '=' && pad < 2; ++it) ++pad;
  if (pad > size) return std::nullopt;
  out.resize(size - pad);
  return out;
}

json encode(const DefaultsValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return json{{"data", toBase64(std::get<std::vector<std::uint8_t>>(value))}};
}

std::optional<DefaultsValue> decode(const json& member) {
  if (member.is_string()) return member.get<std::string>();
  if (member.is_object() && member.size() == 1) {
    const auto data = member.find("data");
    if (data != member.end() && data->is_string()) {
      if (auto bytes = fromBase64(data->get<std::string>()))
        return DefaultsValue{std::move(*bytes)};
    }
  }
  return std::nullopt;
}

// The whole file as an object; anything unreadable or damaged is empty.
json readObject(const std::filesystem::path& file) {
  const auto contents = fs::readFile(file);
  if (!contents) return json::object();
  json parsed = json::parse(*contents, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return json::object();
  return parsed;
}

void apply(json& object, const std::string& key, const std::optional<DefaultsValue>& value) {
  if (value) {
    object[key] = encode(*value);
  } else {
    object.erase(key);
  }
}

// Reads, changes and replaces the whole file, so that keys written by other
// processes survive. Changes that could not be written stay pending and are
// carried along by the next write.
void persist(const std::filesystem::path& file,
             std::map<std::string, std::optional<DefaultsValue>>& pending) {
  json object = readObject(file);
  for (const auto& [key, value] : pending) apply(object, key, value);
  // Texts that are not valid UTF-8 are stored with replacement characters.
  const std::string contents = object.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  if (fs::writeFileAtomically(file, contents)) pending.clear();
}

}  // namespace

std::optional<DefaultsValue> MemoryDefaultsStore::get(const std::string& key) const {
  const std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryDefaultsStore::set(const std::string& key, DefaultsValue value) {
  const std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
}

void MemoryDefaultsStore::remove(const std::string& key) {
  const std::lock_guard lock(mutex_);
  values_.erase(key);
}

FileDefaultsStore::FileDefaultsStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path FileDefaultsStore::defaultFile() {
  return fs::configHome() / "holmvik" / "defaults.json";
}

std::optional<DefaultsValue> FileDefaultsStore::get(const std::string& key) const {
  const std::lock_guard lock(mutex_);
  if (const auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
  // Read through on every call so that writes of other processes are seen.
  const json object = readObject(file_);
  const auto member = object.find(key);
  if (member == object.end()) return std::nullopt;
  return decode(*member);
}

void FileDefaultsStore::set(const std::string& key, DefaultsValue value) {
  const std::lock_guard lock(mutex_);
  unsaved_[key] = std::move(value);
  persist(file_, unsaved_);
}

void FileDefaultsStore::remove(const std::string& key) {
  const std::lock_guard lock(mutex_);
  unsaved_[key] = std::nullopt;
  persist(file_, unsaved_);
}

}  // namespace holmvik
