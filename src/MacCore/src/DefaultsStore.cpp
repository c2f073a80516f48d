#include "MacCore/DefaultsStore.h"

#include <nlohmann/json.hpp>

#include "DefaultsFile.h"
#include "MacCore/FileSystem.h"

namespace holmvik {
namespace {

using defaultsfile::decode;
using defaultsfile::encode;
using nlohmann::json;

// The whole file as an object; anything unreadable or damaged is empty.
json readObject(const std::filesystem::path& file) {
  const auto contents = fs::readStoredFile(file, defaultsfile::kMaxFileBytes);
  if (!contents) return json::object();
  return defaultsfile::parse(*contents);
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
bool persist(const std::filesystem::path& file,
             std::map<std::string, std::optional<DefaultsValue>>& pending) {
  json object = readObject(file);
  for (const auto& [key, value] : pending) apply(object, key, value);
  if (!fs::writeFileAtomically(file, defaultsfile::serialise(object))) return false;
  pending.clear();
  return true;
}

}  // namespace

std::optional<DefaultsValue> MemoryDefaultsStore::get(const std::string& key) const {
  const std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemoryDefaultsStore::set(const std::string& key, DefaultsValue value) {
  const std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
  return !failWrites;
}

bool MemoryDefaultsStore::remove(const std::string& key) {
  const std::lock_guard lock(mutex_);
  values_.erase(key);
  return !failWrites;
}

std::vector<std::string> MemoryDefaultsStore::keys() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [key, value] : values_) keys.push_back(key);
  return keys;
}

FileDefaultsStore::FileDefaultsStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path FileDefaultsStore::defaultFile() {
  const std::filesystem::path config = fs::configHome();
  // Without a home folder nothing is kept: an empty path reads as absent and never writes.
  if (config.empty()) return {};
  return config / "holmvik" / "defaults.json";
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

bool FileDefaultsStore::set(const std::string& key, DefaultsValue value) {
  const std::lock_guard lock(mutex_);
  unsaved_[key] = std::move(value);
  return persist(file_, unsaved_);
}

bool FileDefaultsStore::remove(const std::string& key) {
  const std::lock_guard lock(mutex_);
  unsaved_[key] = std::nullopt;
  return persist(file_, unsaved_);
}

std::vector<std::string> FileDefaultsStore::keys() const {
  const std::lock_guard lock(mutex_);
  const json object = readObject(file_);
  std::vector<std::string> keys;
  for (const auto& [key, member] : object.items()) {
    if (unsaved_.count(key) == 0 && decode(member)) keys.push_back(key);
  }
  for (const auto& [key, value] : unsaved_) {
    if (value) keys.push_back(key);
  }
  return keys;
}

}  // namespace holmvik
