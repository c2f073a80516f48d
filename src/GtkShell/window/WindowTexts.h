#pragma once

#include <string>

namespace holmvik::gtk {

// The main window's own texts around the app's: its header bar, the downloads
// list and the about window, in the app's four languages.
struct WindowTexts {
  const char* language;
  const char* mainMenu;  // the primary menu button's name
  const char* about;     // "About Holmvik"
  const char* downloads;
  const char* open;
  const char* showInFolder;
  const char* copyPath;
  const char* pathCopied;
  const char* noFileManager;  // "%@": the folder
  const char* downloading;
  const char* finished;
  const char* failed;
  const char* licence;
};

// The texts for an app language ("de"); English for any other.
const WindowTexts& windowTexts(const std::string& language);

}  // namespace holmvik::gtk
