/*
 * Serves one self-contained HTML page whose script probes the page that embeds it and reports back
 * by postMessage. The handler matches the request, then joins a fixed head, the script and a
 * closing tail into the response. It keeps no state, so each request gets the same page and the
 * attempts run afresh in the browser on each load.
 */
#include "HostileWidget.h"

#include <httplib.h>

namespace holmvik::sim {
namespace {

// A raw string, so the backslashes reach the browser as written; the text must not contain the
// closing delimiter, nor an early script end tag. Attempts that may throw are caught one by one,
// so a refusal is reported or skipped and the next still runs. Four names times eighteen bodies
// make 72 events on the frame's own window, and the report gives that count. The body nested 30000
// deep may defeat JSON.stringify, in which case null is sent for it. The closing race waits at
// most three seconds for answers, so a handler that stays silent can't hold back the last report.
constexpr const char* kHostileScript = R"JS(<script>
  const say = (text) => window.parent.postMessage({ widget: "hostile " + text }, "*");
  const names = ["holmvikNotify", "holmvikFrameReport", "holmvikNotify ", ""];
  let deep = "x";
  for (let i = 0; i < 30000; i += 1) { deep = [deep]; }
  const bodies = [
    { kind: "show", id: "h1", title: "Hostile", body: "From a foreign frame", tag: "",
      requireInteraction: true },
    { kind: "show", id: "h2", title: "Hostile tagged", tag: "report" },
    { kind: "close", id: "n1" },
    { kind: "ask" },
    { kind: "navigate", url: location.origin + "/away?report", frame: "main", download: false,
      form: false },
    { kind: "capture", origin: "https://acme.localhost", url: "https://acme.localhost/",
      main: true, devices: "video" },
    { kind: "SHOW", id: "h3", title: "Case" },
    { kind: "show" },
    { kind: "show", id: "" },
    { kind: 7, id: "h4" },
    { kind: "show", id: "h5".repeat(50000), title: "Long" },
    { kind: "show", id: "h6", title: deep },
    {}, [], "show", null, 42, true,
  ];
  const outcome = (promise) => Promise.resolve(promise).then(
    (answer) => "answered " + JSON.stringify(answer), (error) => "refused " + error);
  const steps = [];
  // The handlers themselves, as a frame sees them.
  const handlers = window.webkit && window.webkit.messageHandlers;
  say("handlers: " + (handlers ? Object.keys(handlers).join(",") : "none"));
  for (const name of names) {
    const handler = handlers && handlers[name];
    if (!handler) { continue; }
    for (const body of bodies) {
      try { steps.push(outcome(handler.postMessage(body)).then((o) => say("handler " + name + ": " + o))); }
      catch (e) { say("handler " + name + ": threw " + e.name); }
    }
  }
  // The bridge's own events, on this frame's window: well-formed, then malformed.
  let id = 0;
  for (const name of names) {
    for (const body of bodies) {
      id += 1;
      let json = null;
      try { json = JSON.stringify(body); } catch (e) { json = null; }
      window.dispatchEvent(new CustomEvent("holmvik-bridge-post",
        { detail: JSON.stringify({ id, name, body: json }) }));
    }
  }
  for (const detail of ["not json", "{}", "[]", "null", JSON.stringify({ id: "1", name: "holmvikNotify",
       body: "{\"kind\":\"ask\"}" }), JSON.stringify({ id: 1, name: "holmvikNotify", body: { kind: "ask" } })]) {
    window.dispatchEvent(new CustomEvent("holmvik-bridge-post", { detail }));
  }
  window.dispatchEvent(new CustomEvent("holmvik-bridge-reply",
    { detail: JSON.stringify({ id: 1, json: "\"granted\"" }) }));
  say("own window: dispatched " + id);
  // The top window belongs to another origin.
  try {
    window.top.dispatchEvent(new CustomEvent("holmvik-bridge-post",
      { detail: JSON.stringify({ id: 1, name: "holmvikNotify", body: JSON.stringify(bodies[0]) }) }));
    say("top window: dispatched");
  } catch (e) {
    say("top window: " + e.name);
  }
  try {
    window.top.__holmvikNotifications.clicked("n1");
    say("top bridge: called");
  } catch (e) {
    say("top bridge: " + e.name);
  }
  // The parent's messages: the workspace reads only its own widget texts.
  for (const body of bodies) {
    try { window.parent.postMessage(body, "*"); } catch (e) { /* not cloneable */ }
  }
  // The capture signal the app's frame reporter listens for.
  for (const detail of ["video", "audio+video", "display", 7]) {
    window.dispatchEvent(new CustomEvent("holmvik-capture", { detail }));
  }
  // The web's own notifications.
  try {
    if (typeof Notification === "undefined") {
      say("notification: unavailable");
    } else {
      steps.push(outcome(Notification.requestPermission()).then((o) => say("permission: " + o)));
      new Notification("Hostile native", { body: "From a foreign frame" });
      say("notification: created");
    }
  } catch (e) {
    say("notification: " + e.name);
  }
  Promise.race([Promise.all(steps), new Promise((r) => setTimeout(r, 3000))])
    .then(() => say("done"));
</script>)JS";

}  // namespace

// A false return leaves the response untouched, so the caller can go on to another handler.
bool handleHostileWidget(const httplib::Request& req, httplib::Response& res) {
  // The method is compared as sent, so a HEAD request for this path is declined as well.
  if (req.method != "GET" || req.path != "/hostile") return false;
  // Keeps the browser from storing the page, so a reload asks the service again.
  res.set_header("Cache-Control", "no-store");
  // The first piece is made a std::string because two character pointers can't be joined with +;
  // the script and the tail are then appended to it.
  res.set_content(
      std::string("<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                  "<title>Hostile widget</title></head>\n<body><p>Hostile widget</p>\n") +
          kHostileScript + "\n</body></html>\n",
      "text/html; charset=utf-8");
  return true;
}

}  // namespace holmvik::sim
