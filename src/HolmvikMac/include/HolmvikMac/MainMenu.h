#pragma once

#include "MacCore/Wording.h"
#include "Platform/MenuModel.h"

namespace holmvik {

// The main menu: the application menu (with the "Start at Login" check
// item), Edit, View and Window (the platform's windows menu). The app's own entries, zoom, find and
// print are in the chosen language; the standard editing entries keep their English titles in every
// language.
platform::MainMenu makeMainMenu(const Wording& wording);

}  // namespace holmvik
