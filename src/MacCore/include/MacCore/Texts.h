#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "MacCore/Wording.h"

namespace holmvik {

// Every text of the app beyond the wording's own table: the messages that tell
// the user what the desktop could not do, the menus' and the window's extra
// entries, the error page, the status item and the sign-in wait. English is
// written in Texts.cpp; the other languages are gettext catalogues in po/,
// compiled in, so a translator adds a language with the usual tools.
enum class Text {
  // Messages about downloads and links.
  downloadFinished,
  noApplicationForLink,
  downloadFailed,
  downloadFailedUnnamed,
  downloadInsecure,
  // Menu entries beside the wording's.
  zoomIn,
  zoomOut,
  actualSize,
  find,
  print,
  openInBrowser,
  startAtLogin,
  about,
  mainMenu,
  keyboardShortcuts,
  // The find bar.
  findPlaceholder,
  findPrevious,
  findNext,
  findClose,
  findNoMatches,
  findMatches,
  // The app's own page when the workspace could not load.
  offlineTitle,
  offlineText,
  notAnsweringTitle,
  notAnsweringText,
  certificateTitle,
  certificateText,
  tryAgain,
  // Running in the background.
  backgroundTitle,
  backgroundBody,
  backgroundQuit,
  // The label of a notification's default action, drawn as a button by servers
  // that take no click on the bubble (Xfce's).
  notificationOpen,
  // The page's panels and a page that does not answer.
  stopPagePanels,
  pageWantsToPrint,
  panelOk,
  pageNotAnswering,
  pageWait,
  pageReload,
  // The start screen while a change of company has not finished.
  signOutUnfinished,
  signingOut,
  // Calls this engine cannot connect.
  callsUnavailable,
  // The status item and the capture indicator.
  showWindow,
  quit,
  unread,
  cameraInUse,
  microphoneInUse,
  screenInUse,
  clickToStop,
  // The sheet while the sign-in continues in the browser.
  browserWaitHeading,
  browserWaitBody,
  browserWaitReopen,
  browserWaitCancel,
  browserWaitCopy,
  browserWaitCopied,
  browserWaitFinishing,
  // The downloads list and the about window.
  downloads,
  downloadOpen,
  downloadShowInFolder,
  downloadCopyPath,
  downloadPathCopied,
  noFileManager,
  downloading,
  downloadSaved,
  downloadFailedState,
  licence,
  // A release whose web engine no longer receives security updates: told once
  // in the window (with the button that closes the message), always in About.
  engineUpdatesEnded,
  engineUpdatesEndedOk,
  engineUpdatesAbout,
};
inline constexpr std::size_t kTextCount = static_cast<std::size_t>(Text::engineUpdatesAbout) + 1;

// The texts in one language: the one the Wording chose for this run.
class Texts {
 public:
  explicit Texts(const Wording& wording) : language_(wording.language()) {}
  explicit Texts(std::string language) : language_(std::move(language)) {}

  // The text in this language; English where the catalogue has none.
  std::string operator()(Text text) const;
  // The text with every "%@" replaced by `argument`. Paths, links and names
  // keep their own direction inside right-to-left text; counts go as given.
  std::string operator()(Text text, std::string_view argument) const;

  const std::string& language() const { return language_; }
  bool rightToLeft() const { return language_ == "ar"; }

  // The English text, which is also its entry's message in the catalogues, and
  // the entry's context (its name here).
  static std::string_view english(Text text);
  static std::string_view context(Text text);

 private:
  std::string language_;
};

// The one substitution of the app's texts: every "%@" of `text` replaced by
// `argument`. Only `text` is scanned, so a "%@" inside the argument stays.
std::string substitute(std::string_view text, std::string_view argument);

// `argument` between first-strong-isolate and pop-directional-isolate marks, so
// a path or a link reads the same inside right-to-left text.
std::string isolated(std::string_view argument);

}  // namespace holmvik
