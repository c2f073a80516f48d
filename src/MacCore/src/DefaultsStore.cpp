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
void persist(const std::filesystem::path& file,
             std::map<std::string, std::optional<DefaultsValue>>& pending) {
  json object = readObject(file);
  for (const auto& [key, value] : pending) apply(object, key, value);
  if (fs::writeFileAtomically(file, defaultsfile::serialise(object))) pending.clear();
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
