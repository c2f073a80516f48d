#pragma once

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace holmvik::sim {

// A foreign widget that asks for the camera when its parent tells it to, so that a
// test can have it ask at the same moment as the workspace. Served on the widget host:
//   /camera-widget   on the message "camera" from its parent, asks for video and
//                    posts {widget: "partner camera granted"} or
//                    {widget: "partner camera denied (<name>)"} back ("widget: ..." in
//                    the workspace's log). Embed it with allow="camera", so that the
//                    app decides, not the frame's permissions policy.
bool handleCameraWidget(const httplib::Request& req, httplib::Response& res);

}  // namespace holmvik::sim
