#pragma once

// The scripts the web view puts into every page for its own bookkeeping.
//
// Script messages of the app travel through an isolated script world that
// only the top frame's relay can post from, so a message that reaches the app
// always comes from the top frame, and the relay (not the page) states the
// frame's address. A small stand-in in the page world gives the top frame's
// page its `window.webkit.messageHandlers.<name>.postMessage`.
//
// A reporter in the same isolated world, in every frame, tells the app which
// frame a link click or form submission is about to navigate and which
// frame's origin is asking for camera or microphone; the page cannot reach
// that world, so it cannot speak for another frame.

#include <string>
#include <vector>

namespace holmvik::shell::webscripts {

inline constexpr const char* worldName = "holmvik-bridge";
// The handler the reporter posts to, in the isolated world.
inline constexpr const char* reportHandlerName = "holmvikFrameReport";

// Page world, top frame only: `window.webkit.messageHandlers` with `names`.
std::string pageStandIn(const std::vector<std::string>& names);
// Isolated world, top frame only: forwards the stand-in's posts to the
// handlers `names` and their replies back.
std::string relay(const std::vector<std::string>& names);
// Isolated world, every frame: navigation and capture reports.
std::string reporter();
// Page world, every frame: announces camera and microphone requests to the
// reporter before the engine sees them; frames of another origin than the top
// page's are refused at once.
std::string captureSignal();

}  // namespace holmvik::shell::webscripts
