/*
 * Reads a version and a build out of an info dictionary, or makes such a dictionary from the
 * settings, and formats the pair as a user agent.
 */
#include "MacCore/AppBuild.h"

#include "MacCore/Settings.h"

namespace holmvik {
namespace {

// Only a text counts; a missing key or a number or list gives "0".
std::string textOr0(const InfoDictionary& info, const std::string& key) {
  const auto it = info.find(key);
  if (it == info.end()) return "0";
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  return "0";
}

}  // namespace

AppBuild AppBuild::of(const InfoDictionary* info) {
  // A null info reads like an empty dictionary, so both fields become "0" and userAgent() gives
  // "Holmvik-Mac/0 (0)".
  static const InfoDictionary empty;
  const InfoDictionary& dict = info ? *info : empty;
  return AppBuild{textOr0(dict, "CFBundleShortVersionString"), textOr0(dict, "CFBundleVersion")};
}

InfoDictionary AppBuild::mainBundleInfo() {
  const Settings& s = settings();
  return InfoDictionary{{"CFBundleShortVersionString", s.version}, {"CFBundleVersion", s.build}};
}

std::string AppBuild::userAgent() const {
  return "Holmvik-Mac/" + version + " (" + build + ")";
}

}  // namespace holmvik
