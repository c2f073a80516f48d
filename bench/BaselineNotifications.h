#pragma once

#include <string>

namespace holmvik::bench {

// Owns org.freedesktop.Notifications on the session bus, prints "ready" once it does,
// and appends every Notify to FILE until SIGTERM or SIGINT; 1 without a bus or name.
int recordNotifications(const std::string& file);

}  // namespace holmvik::bench
