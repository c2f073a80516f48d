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
  // Failures to persist are silent: the value still reads back in this run.
  virtual void set(const std::string& key, DefaultsValue value) = 0;
  virtual void remove(const std::string& key) = 0;
};

// For tests: kept in memory only.
class MemoryDefaultsStore final : public DefaultsStore {
 public:
  std::optional<DefaultsValue> get(const std::string& key) const override;
  void set(const std::string& key, DefaultsValue value) override;
  void remove(const std::string& key) override;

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
  void set(const std::string& key, DefaultsValue value) override;
  void remove(const std::string& key) override;

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  // Changes whose last write to the file failed (none: removed), so that they
  // still read back in this run; a later successful write persists them too.
  std::map<std::string, std::optional<DefaultsValue>> unsaved_;
};

}  // namespace holmvik
