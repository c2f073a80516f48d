#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace holmvik {

// The app's entry in the desktop's autostart folder
// (`$XDG_CONFIG_HOME/autostart/<app id>.desktop`, where XDG desktops look at
// login): a desktop entry whose command starts this executable in the
// background at login. The file is the whole state: there is no flag beside it.
class AutostartEntry {
 public:
  // The option the entry's command adds: start with no window.
  static constexpr const char* backgroundOption = "--background";

  AutostartEntry(const std::filesystem::path& configHome, std::string appId, std::string name,
                 std::filesystem::path executable);

  const std::filesystem::path& file() const { return file_; }

  // Whether the entry is there now.
  bool exists() const;
  // Writes the entry atomically; false when it cannot be written, or the
  // executable's path cannot stand in a desktop entry (not UTF-8).
  bool install() const;
  // Removes the entry; true when it is gone afterwards.
  bool remove() const;

  // The entry's text; none when the executable's path cannot be written in it.
  std::optional<std::string> text() const;

  // One argument of an Exec line: bare when it holds none of the reserved
  // characters (generic xdg-open and some session managers keep quotes
  // literally), else in double quotes with ", `, $ and \ escaped; "%" doubled
  // as field codes require. Not yet escaped as a string value (see below).
  static std::string execArgument(std::string_view argument);
  // A string value of a desktop entry: backslash, newline, tab and carriage
  // return escaped.
  static std::string escapeValue(std::string_view value);

 private:
  std::filesystem::path file_;
  std::string appId_;
  std::string name_;
  std::filesystem::path executable_;
};

}  // namespace holmvik
