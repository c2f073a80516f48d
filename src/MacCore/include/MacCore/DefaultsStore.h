#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace holmvik {

// A value in the user defaults: a text or bytes (a data value).
using DefaultsValue = std::variant<std::string, std::vector<std::uint8_t>>;

// The user-defaults store: a small key-value map kept between runs.
class DefaultsStore {
 public:
  virtual ~DefaultsStore() = default;
  virtual std::optional<DefaultsValue> get(const std::string& key) const = 0;
  // A change that could not be persisted still reads back in this run; the
  // answer says whether it is kept between runs (false: not yet).
  virtual bool set(const std::string& key, DefaultsValue value) = 0;
  virtual bool remove(const std::string& key) = 0;
  // Every key with a value, in no particular order.
  virtual std::vector<std::string> keys() const = 0;
};

// For tests: kept in memory only.
class MemoryDefaultsStore final : public DefaultsStore {
 public:
  std::optional<DefaultsValue> get(const std::string& key) const override;
  bool set(const std::string& key, DefaultsValue value) override;
  bool remove(const std::string& key) override;
  std::vector<std::string> keys() const override;

  // Plays a disk that takes no writes: changes still read back, but each one
  // answers that it was not kept.
  bool failWrites = false;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, DefaultsValue> values_;
};

// One JSON file, replaced atomically on every write; a damaged file, one
// nested too deep, and one that is not a regular file of at most 256 KiB read
// as empty. Safe to use from any thread.
class FileDefaultsStore final : public DefaultsStore {
 public:
  explicit FileDefaultsStore(std::filesystem::path file);
  // $XDG_CONFIG_HOME/holmvik/defaults.json (XDG_CONFIG_HOME defaults to ~/.config).
  static std::filesystem::path defaultFile();

  std::optional<DefaultsValue> get(const std::string& key) const override;
  bool set(const std::string& key, DefaultsValue value) override;
  bool remove(const std::string& key) override;
  std::vector<std::string> keys() const override;

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  // Changes whose last write to the file failed (none: removed), so that they
  // still read back in this run; a later successful write persists them too.
  std::map<std::string, std::optional<DefaultsValue>> unsaved_;
};

}  // namespace holmvik
