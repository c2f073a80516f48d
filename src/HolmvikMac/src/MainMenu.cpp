/*
 * Builds the menu bar as plain data: titles, actions and shortcut keys, with no handlers attached.
 * AppDelegate hands the result to the platform at launch, and a chosen item comes back to
 * AppDelegate::menuChosen as its MenuAction. That switch handles changing company, reloading,
 * zooming, opening in the browser and starting at login; the other actions used here fall to its
 * default branch, which leaves them to the platform. A new action the app must carry out itself
 * therefore needs a case there as well as an entry here.
 */
#include "HolmvikMac/MainMenu.h"

#include <string>

#include "MacCore/Texts.h"

namespace holmvik {
namespace {

using platform::MenuAction;
using platform::MenuItem;
using platform::Modifier;

// Modifiers default to command, so an entry given just "p" answers to command and P; an entry that
// needs more must pass the whole combination, command included.
MenuItem entry(std::string title, MenuAction action, std::string key,
               Modifier modifiers = Modifier::command) {
  return MenuItem{std::move(title), action, std::move(key), modifiers, false};
}

}  // namespace

platform::MainMenu makeMainMenu(const Wording& wording) {
  using Key = Wording::Key;
  using Extra = Text;
  const Texts notices(wording);
  const Texts presence(wording);
  platform::MainMenu menu;
  // Built ahead of the list because entry() has no parameter for checkable. The menu takes a copy,
  // so the flag has to be set before the list below is made.
  MenuItem startAtLogin = entry(presence(Text::startAtLogin), MenuAction::startAtLogin, "");
  startAtLogin.checkable = true;

  menu.menus.push_back(
      platform::Menu{"",
                     {
                         entry(wording(Key::signOut), MenuAction::changeCompany, ""),
                         MenuItem::separator(),
                         entry(notices(Extra::print), MenuAction::print, "p"),
                         MenuItem::separator(),
                         startAtLogin,
                         MenuItem::separator(),
                         // No shortcut: GNOME gives Hide and Minimize none, and web
                         // apps use Ctrl+H and Ctrl+M themselves.
                         entry(wording(Key::hide), MenuAction::hide, ""),
                         MenuItem::separator(),
                         entry(wording(Key::quit), MenuAction::terminate, "q"),
                     },
                     false});

  // Undo and Redo share the key "z" and differ only by shift, so Redo must keep its explicit
  // modifiers.
  menu.menus.push_back(
      platform::Menu{wording(Key::edit),
                     {
                         entry("Undo", MenuAction::undo, "z"),
                         entry("Redo", MenuAction::redo, "z", Modifier::command | Modifier::shift),
                         MenuItem::separator(),
                         entry("Cut", MenuAction::cut, "x"),
                         entry("Copy", MenuAction::copy, "c"),
                         entry("Paste", MenuAction::paste, "v"),
                         entry("Select All", MenuAction::selectAll, "a"),
                         MenuItem::separator(),
                         entry(notices(Extra::find), MenuAction::find, "f"),
                     },
                     false});

  // Full Screen uses "f" as Find does in the edit menu; the added control keeps the two shortcuts
  // apart.
  menu.menus.push_back(
      platform::Menu{wording(Key::view),
                     {
                         entry(wording(Key::reload), MenuAction::reload, "r"),
                         entry(notices(Extra::openInBrowser), MenuAction::openInBrowser, ""),
                         MenuItem::separator(),
                         entry(notices(Extra::actualSize), MenuAction::actualSize, "0"),
                         entry(notices(Extra::zoomIn), MenuAction::zoomIn, "+"),
                         entry(notices(Extra::zoomOut), MenuAction::zoomOut, "-"),
                         MenuItem::separator(),
                         entry("Full Screen", MenuAction::toggleFullScreen, "f",
                               Modifier::command | Modifier::control),
                     },
                     false});

  menu.menus.push_back(platform::Menu{wording(Key::window),
                                      {
                                          entry(wording(Key::close), MenuAction::performClose, "w"),
                                          entry("Minimize", MenuAction::performMiniaturize, ""),
                                      },
                                      true});

  return menu;
}

}  // namespace holmvik
