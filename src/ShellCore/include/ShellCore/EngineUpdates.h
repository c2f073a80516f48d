#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Workspace.h"

namespace holmvik::shell {

// One value of an os-release file (KEY=value, the value optionally quoted,
// backslash escapes inside double quotes); none when the key is absent.
std::optional<std::string> osReleaseValue(std::string_view osRelease, std::string_view key);

// Whether the web engine of the release described by `osRelease` (the text of
// /etc/os-release) still receives security updates. Debian stopped them for
// WebKitGTK in Debian 12: it can no longer be brought to that release, while
// Debian 13 and later take each new engine release. Debian's testing and
// unstable carry no VERSION_ID and get new releases first; other systems are
// their vendor's to judge and read as receiving them.
platform::WebEngineUpdates webEngineUpdates(std::string_view osRelease);

}  // namespace holmvik::shell
