#pragma once

#include <nlohmann/json.hpp>

namespace holmvik::gtk {

class Platform;

// The main window's parts for the test probe's "state": the latest toast, the
// colour scheme, the download list and what Print to File proposes.
nlohmann::json windowProbeState(const Platform& platform);

}  // namespace holmvik::gtk
