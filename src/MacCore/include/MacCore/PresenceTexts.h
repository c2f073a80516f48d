#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "MacCore/Wording.h"

namespace holmvik {

// The texts of the app's presence outside its window: the status item and its
// menu, start at login, and what shows that the page uses the camera, the
// microphone or the screen. In the language the Wording chose.
class PresenceTexts {
 public:
  enum class Key {
    showWindow,
    quit,
    startAtLogin,
    // The status item's tooltip while notifications wait; %@ is their number.
    unread,
    cameraInUse,
    microphoneInUse,
    screenInUse,
    // What a click on the in-use indicator does.
    clickToStop,
  };
  static constexpr std::size_t keyCount = 8;

  explicit PresenceTexts(const Wording& wording) : language_(wording.language()) {}
  explicit PresenceTexts(std::string language) : language_(std::move(language)) {}

  // The text with "%@" replaced by `argument`.
  std::string operator()(Key key, std::string_view argument) const;
  std::string operator()(Key key) const { return (*this)(key, {}); }

  const std::string& language() const { return language_; }
  bool rightToLeft() const { return language_ == "ar"; }

 private:
  std::string language_;
};

}  // namespace holmvik
