/*
 * Answers one GET path with a constant page whose script waits for its parent's message, asks for
 * the camera and posts the outcome back.
 */
#include "DemoCameraWidget.h"

#include <httplib.h>

namespace holmvik::sim {
namespace {

// The tracks are stopped as soon as access is granted, because only the answer matters and the
// camera should not stay on.
constexpr const char* kPage = R"HTML(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Partner camera</title></head>
<body><p id="state">idle</p>
<script>
  function report(text) {
    document.getElementById("state").textContent = text;
    window.parent.postMessage({ widget: text }, "*");
  }
  window.addEventListener("message", (event) => {
    if (event.source !== window.parent || event.data !== "camera") { return; }
    navigator.mediaDevices.getUserMedia({ video: true }).then(
      (stream) => { stream.getTracks().forEach((t) => t.stop()); report("partner camera granted"); },
      (e) => report("partner camera denied (" + e.name + ")"));
  });
</script></body></html>
)HTML";

}  // namespace

bool handleCameraWidget(const httplib::Request& req, httplib::Response& res) {
  // False leaves the response untouched, so the caller can offer the request to another handler.
  if (req.method != "GET" || req.path != "/camera-widget") return false;
  res.set_header("Cache-Control", "no-store");
  res.set_content(kPage, "text/html; charset=utf-8");
  return true;
}

}  // namespace holmvik::sim
