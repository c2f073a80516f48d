#include "MacCore/Texts.h"

#include <algorithm>
#include <array>

#include "TextCatalogue.h"

namespace holmvik {
namespace {

enum class Insert { asGiven, isolated };

struct Entry {
  std::string_view context;
  std::string_view english;
  Insert insert;
};

// Each entry's context is its name, so that two texts alike in English may
// differ in another language. xgettext reads these with --keyword=entry:1c,2.
constexpr Entry entry(std::string_view context, std::string_view english, Insert insert) {
  return {context, english, insert};
}

// In the order of Text.
constexpr std::array<Entry, kTextCount> kEnglish{{
    // TRANSLATORS: A finished download no file manager could show; %@ is the file's name. Its
    // button opens the file.
    entry("downloadFinished", "Downloaded %@", Insert::isolated),
    // TRANSLATORS: %@ is the link.
    entry("noApplicationForLink", "No application on this computer can open %@", Insert::isolated),
    // TRANSLATORS: %@ is the file's name.
    entry("downloadFailed", "%@ could not be downloaded", Insert::isolated),
    entry("downloadFailedUnnamed", "A download could not be completed", Insert::asGiven),
    // TRANSLATORS: %@ is the download's address.
    entry("downloadInsecure", "A download was blocked because its connection is not secure: %@",
          Insert::isolated),
    entry("zoomIn", "Zoom In", Insert::asGiven),
    entry("zoomOut", "Zoom Out", Insert::asGiven),
    entry("actualSize", "Actual Size", Insert::asGiven),
    entry("find", "Find…", Insert::asGiven),
    entry("print", "Print…", Insert::asGiven),
    entry("openInBrowser", "Open in Browser", Insert::asGiven),
    entry("startAtLogin", "Start at Login", Insert::asGiven),
    entry("about", "About Holmvik", Insert::asGiven),
    entry("mainMenu", "Main Menu", Insert::asGiven),
    // TRANSLATORS: The primary menu's entry and the title of the window that lists the keyboard
    // shortcuts (Ctrl+?).
    entry("keyboardShortcuts", "Keyboard Shortcuts", Insert::asGiven),
    entry("findPlaceholder", "Find in page", Insert::asGiven),
    entry("findPrevious", "Previous match", Insert::asGiven),
    entry("findNext", "Next match", Insert::asGiven),
    entry("findClose", "Close", Insert::asGiven),
    entry("findNoMatches", "No matches", Insert::asGiven),
    // TRANSLATORS: %@ is the number of matches on the page.
    entry("findMatches", "Matches: %@", Insert::isolated),
    entry("offlineTitle", "You are offline", Insert::asGiven),
    entry("offlineText",
          "This computer is not connected to the internet. Check the connection, then try again.",
          Insert::asGiven),
    entry("notAnsweringTitle", "The workspace is not answering", Insert::asGiven),
    entry("notAnsweringText",
          "Your company's server did not answer. It may be busy or briefly down; try again in a "
          "little while.",
          Insert::asGiven),
    entry("certificateTitle", "This connection is not safe", Insert::asGiven),
    entry("certificateText",
          "Your company's server showed a certificate that could not be verified, so the workspace "
          "was not opened. Ask your company's IT team to check the server's certificate.",
          Insert::asGiven),
    entry("tryAgain", "Try again", Insert::asGiven),
    entry("backgroundTitle", "Holmvik is still running", Insert::asGiven),
    // TRANSLATORS: The one notification on the first close of the window.
    entry("backgroundBody",
          "Holmvik keeps running after its window is closed, so that your notifications still "
          "arrive. To open the window again, click this notification or start Holmvik again from "
          "your applications.",
          Insert::asGiven),
    entry("backgroundQuit", "Quit", Insert::asGiven),
    // TRANSLATORS: A button on a notification, where the desktop draws one: it opens the
    // notification as a click on it does.
    entry("notificationOpen", "Open", Insert::asGiven),
    // TRANSLATORS: A check box on a panel, offered once a page has shown panel after panel.
    entry("stopPagePanels", "Don't let this page show more dialogs", Insert::asGiven),
    // TRANSLATORS: A panel in place of the print dialog a page opens again and again; OK opens
    // the dialog, and the panel offers to stop the page's dialogs.
    entry("pageWantsToPrint", "This page wants to print.", Insert::asGiven),
    // TRANSLATORS: The single button of a page's alert.
    entry("panelOk", "OK", Insert::asGiven),
    entry("pageNotAnswering", "The page is not responding.", Insert::asGiven),
    entry("pageWait", "Wait", Insert::asGiven),
    entry("pageReload", "Reload Page", Insert::asGiven),
    // TRANSLATORS: The start screen's error line while the app keeps trying to forget the company.
    entry("signOutUnfinished",
          "Signing out has not finished: the company's data could not be removed from this "
          "computer. Is the disk full? Holmvik keeps trying.",
          Insert::asGiven),
    // TRANSLATORS: The start screen's busy button while the app signs out of the company.
    entry("signingOut", "Signing out…", Insert::asGiven),
    entry("callsUnavailable",
          "Calls are not available in this app on this system. To take part in a call, open the "
          "workspace in your browser.",
          Insert::asGiven),
    entry("showWindow", "Show Holmvik", Insert::asGiven),
    entry("quit", "Quit", Insert::asGiven),
    // TRANSLATORS: The status item's tooltip; %@ is the number of notifications waiting.
    entry("unread", "Unread notifications: %@", Insert::asGiven),
    entry("cameraInUse", "The camera is in use", Insert::asGiven),
    entry("microphoneInUse", "The microphone is in use", Insert::asGiven),
    entry("screenInUse", "The screen is being shared", Insert::asGiven),
    // TRANSLATORS: What a click on the camera/microphone indicator does.
    entry("clickToStop", "Click to stop", Insert::asGiven),
    entry("browserWaitHeading", "Continue in your browser", Insert::asGiven),
    entry(
        "browserWaitBody",
        "Sign in on the page that opened in your web browser. You will come back here afterwards.",
        Insert::asGiven),
    entry("browserWaitReopen", "Open browser again", Insert::asGiven),
    entry("browserWaitCancel", "Cancel", Insert::asGiven),
    entry("browserWaitCopy", "Copy sign-in link", Insert::asGiven),
    entry("browserWaitCopied",
          "Link copied. Paste it into the browser you want to sign in with. It works for this "
          "sign-in only.",
          Insert::asGiven),
    // TRANSLATORS: The sign-in sheet once the browser is done.
    entry("browserWaitFinishing", "Finishing sign-in…", Insert::asGiven),
    entry("downloads", "Downloads", Insert::asGiven),
    entry("downloadOpen", "Open", Insert::asGiven),
    entry("downloadShowInFolder", "Show in Folder", Insert::asGiven),
    entry("downloadCopyPath", "Copy Path", Insert::asGiven),
    entry("downloadPathCopied", "Path copied", Insert::asGiven),
    // TRANSLATORS: %@ is the folder that holds the file.
    entry("noFileManager", "No file manager could show the file. It is in %@", Insert::isolated),
    entry("downloading", "Downloading…", Insert::asGiven),
    // TRANSLATORS: The state of a download in the downloads list.
    entry("downloadSaved", "Saved", Insert::asGiven),
    // TRANSLATORS: The state of a download in the downloads list.
    entry("downloadFailedState", "Failed", Insert::asGiven),
    // TRANSLATORS: In the about window.
    entry("licence", "Proprietary software. All rights reserved.", Insert::asGiven),
    // TRANSLATORS: Shown once in the window on a release whose web engine no longer
    // gets security updates; one line.
    entry("engineUpdatesEnded",
          "This system’s web engine gets no more security updates. Debian 13 gets them.",
          Insert::asGiven),
    // TRANSLATORS: The button that closes the message above.
    entry("engineUpdatesEndedOk", "Got It", Insert::asGiven),
    // TRANSLATORS: In the about window, on a release whose web engine no longer gets
    // security updates.
    entry("engineUpdatesAbout",
          "This system’s web engine no longer receives security updates. Debian 13 receives "
          "them: upgrade to keep the workspace safe.",
          Insert::asGiven),
}};

constexpr const Entry& entryFor(Text text) {
  return kEnglish[static_cast<std::size_t>(text)];
}

}  // namespace

std::string_view Texts::english(Text text) {
  return entryFor(text).english;
}

std::string_view Texts::context(Text text) {
  return entryFor(text).context;
}

std::string Texts::operator()(Text text) const {
  const Entry& entry = entryFor(text);
  if (const auto translated = detail::translation(language_, entry.context)) {
    return std::string(*translated);
  }
  return std::string(entry.english);
}

std::string Texts::operator()(Text text, std::string_view argument) const {
  if (entryFor(text).insert == Insert::isolated)
    return substitute((*this)(text), isolated(argument));
  return substitute((*this)(text), argument);
}

std::string substitute(std::string_view text, std::string_view argument) {
  static constexpr std::string_view kPlaceholder = "%@";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(kPlaceholder); at != std::string_view::npos;
       from = at + kPlaceholder.size(), at = text.find(kPlaceholder, from)) {
    out.append(text.substr(from, at - from)).append(argument);
  }
  out.append(text.substr(from));
  return out;
}

std::string isolated(std::string_view argument) {
  // First strong isolate ... pop directional isolate.
  std::string out("\u2068");
  out.append(argument).append("\u2069");
  return out;
}

}  // namespace holmvik
