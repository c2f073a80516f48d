#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace holmvik {

// The app's own build information, shaped like a bundle's information
// dictionary: texts, numbers and lists may sit under any key.
using InfoValue = std::variant<std::string, double, std::vector<std::string>>;
using InfoDictionary = std::map<std::string, InfoValue>;

struct AppBuild {
  std::string version;
  std::string build;

  // "CFBundleShortVersionString" and "CFBundleVersion"; a missing key or a
  // value that is not text gives "0".
  static AppBuild of(const InfoDictionary* info);
  // The information dictionary of this executable, from the build settings.
  static InfoDictionary mainBundleInfo();

  // "Holmvik-Mac/<version> (<build>)".
  std::string userAgent() const;

  friend bool operator==(const AppBuild&, const AppBuild&) = default;
};

}  // namespace holmvik
