#pragma once

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace holmvik::sim {

// A foreign page on the widget host that tries every way into the app's page bridge
// from an embedded frame:
//   /hostile   posts every message kind the bridge knows, and malformed ones, under
//              every handler name, through every path a frame has (the handlers
//              themselves, the bridge's own events on its window and on the top
//              window, its parent's messages, the capture signal), and the web's own
//              Notification API. Each attempt's outcome goes to its parent as
//              "widget: hostile <step>: <outcome>", the last as "widget: hostile done".
// False for every other path.
bool handleHostileWidget(const httplib::Request& req, httplib::Response& res);

}  // namespace holmvik::sim
