#pragma once

#include <string>
#include <string_view>

#include "MacCore/Wording.h"

namespace holmvik {

// Messages that tell the user what the desktop could not do, in the language
// the Wording chose. A table of its own beside the Wording's keys.
class Notices {
 public:
  enum class Key {
    // The file could not be shown in a file manager; %@ is its path.
    downloadSavedAt,
    // No application takes the link; %@ is the link.
    noApplicationForLink,

    // Zoom, find and print in the menus, the find bar and the page the app
    // shows when the workspace could not load.
    zoomIn,
    zoomOut,
    actualSize,
    find,
    print,
    findPlaceholder,
    findPrevious,
    findNext,
    findClose,
    findNoMatches,
    // %@ is the number of matches.
    findMatches,
    offlineTitle,
    offlineText,
    notAnsweringTitle,
    notAnsweringText,
    certificateTitle,
    certificateText,
    tryAgain,
    // The one-time notice, on the first close of the window, that the app
    // keeps running in the background; and its button that quits the app.
    backgroundTitle,
    backgroundBody,
    backgroundQuit,
    // The check box a panel offers once a page has shown panel after panel.
    stopPagePanels,
    // The message in the window while the page does not answer, and its two
    // choices: wait for it, or end and load the page again.
    pageNotAnswering,
    pageWait,
    pageReload,
    // A download ended without its file; %@ is the file's name.
    downloadFailed,
    // A download ended before it had a name.
    downloadFailedUnnamed,
    // A download over plain HTTP from the secure workspace was refused; %@ is
    // its address.
    downloadInsecure,
    // The start screen's error line while a change of company could not yet
    // forget the company or remove its website data; the app keeps trying.
    signOutUnfinished,
    // Camera and microphone were given for a call that this engine cannot
    // connect; and the way out, also in the View menu.
    callsUnavailable,
    openInBrowser,
  };
  static constexpr std::size_t keyCount = 33;

  explicit Notices(const Wording& wording) : language_(wording.language()) {}

  // The text with "%@" replaced by `argument`, kept in its own direction so a
  // path or link reads the same inside right-to-left text.
  std::string operator()(Key key, std::string_view argument) const;
  // A text without an argument.
  std::string operator()(Key key) const { return (*this)(key, {}); }

  const std::string& language() const { return language_; }
  bool rightToLeft() const { return language_ == "ar"; }

 private:
  std::string language_;
};

}  // namespace holmvik
