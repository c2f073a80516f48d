/*
 * Serves the demo workspace on company hosts and the partner widget on its own host. A company
 * request passes a fixed order of gates: method, favicon, known path, session, and only then the
 * page itself, built with the company's name. The main page embeds the widget in an iframe; the
 * widget posts its results to the parent window, where the page's script checks their origin and
 * adds them to the log. The handlers are const and keep no state between requests, so what a page
 * shows depends on the request, the session and the name callback.
 */
#include "DemoWorkspace.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <utility>

#include "BrowserSignIn.h"
#include "HostileWidget.h"
#include "SignInRoutes.h"

namespace holmvik::sim {
namespace {

// 4 MiB in chunks of 64 KiB makes 64 chunks. With the pause of 10 ms before each, a full download
// takes at least 640 ms.
constexpr std::size_t kBigFileSize = std::size_t{4} * 1024 * 1024;
constexpr std::size_t kBigFileChunk = std::size_t{64} * 1024;

constexpr const char* kStyle = R"(<style>
  :root { color-scheme: light; }
  body { margin: 0; font: 15px/1.45 system-ui, sans-serif; background: #f3f4f7; color: #1d2330; }
  header { background: #24324a; color: #fff; padding: 18px 32px; display: flex;
           align-items: baseline; justify-content: space-between; }
  header h1 { margin: 0; font-size: 22px; }
  header span { opacity: .8; }
  main { display: grid; grid-template-columns: repeat(auto-fill, minmax(270px, 1fr));
         gap: 16px; padding: 24px 32px; }
  section { background: #fff; border-radius: 10px; box-shadow: 0 1px 6px #0001; padding: 16px 18px; }
  section h2 { margin: 0 0 10px; font-size: 16px; }
  button, .button { display: inline-block; margin: 0 6px 8px 0; padding: 6px 12px; font: inherit;
                    border: 1px solid #c5cad5; border-radius: 6px; background: #fff;
                    color: #1d2330; text-decoration: none; cursor: pointer; }
  button.primary { background: #1a73e8; border-color: #1a73e8; color: #fff; }
  iframe { width: 100%; height: 110px; border: 1px solid #dde1e8; border-radius: 6px; }
  #log-card { grid-column: 1 / -1; }
  #log { margin: 0; padding-left: 22px; font: 13px/1.5 ui-monospace, monospace; min-height: 1.5em; }
  p.note { color: #5b6475; margin: 0 0 10px; }
</style>)";

// Escapes the title but puts the body in as it is, so callers must escape any outside text in the
// body and must pass the title unescaped.
std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         htmlEscaped(title) + "</title>\n" + kStyle + "</head>\n<body>\n" + body +
         "\n</body></html>\n";
}

// no-store keeps the browser from showing a stored page again after the session behind it has
// changed.
void answerHtml(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(html, "text/html; charset=utf-8");
}

// "/calls/<id>": a call of the workspace, its id lower-case letters, digits and
// dashes; empty for any other path.
std::string callIdOf(const std::string& path) {
  // The limit of 64 counts the whole path, and the prefix takes 7 of it, so an id has at most 57
  // characters. "/calls/daily" gives "daily"; "/calls/", "/calls/Daily" and "/calls/a/b" give an
  // empty string, which handleCompany() takes as "not a call".
  constexpr std::string_view prefix = "/calls/";
  if (!path.starts_with(prefix) || path.size() == prefix.size() || path.size() > 64) return {};
  std::string id = path.substr(prefix.size());
  for (const char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return {};
  }
  return id;
}

// A call: it starts with the camera at once, as a call page does, and says
// how it went.
std::string callPage(const std::string& id) {
  // The script keeps the stream in window.callStream and doesn't stop its tracks, so the camera
  // stays on while the page is open, unlike the workspace's camera button, which stops it at once.
  return "<main><section id=\"call\" data-call=\"" + htmlEscaped(id) + "\"><h2>Call " +
         htmlEscaped(id) +
         "</h2>\n<p class=\"note\" id=\"call-state\">Starting the camera…</p></section></main>\n"
         "<script>\n  const state = document.getElementById('call-state');\n"
         "  navigator.mediaDevices.getUserMedia({ video: true }).then(\n"
         "    (stream) => { state.textContent = 'In the call'; window.callStream = stream; },\n"
         "    (e) => { state.textContent = 'The call could not start (' + e.name + ')'; });\n"
         "</script>";
}

std::string widgetOrigin(const httplib::Request& req) {
  const std::string port = requestPort(req);
  return std::string("https://") + DemoWorkspace::kWidgetHost + (port.empty() ? "" : ":" + port);
}

// The workspace script: every control writes its result to the log.
constexpr const char* kWorkspaceScript = R"JS(<script>
  window.demoLog = [];
  function log(text) {
    window.demoLog.push(text);
    const item = document.createElement("li");
    item.textContent = text;
    document.getElementById("log").append(item);
  }
  const on = (id, handler) => document.getElementById(id).addEventListener("click", handler);

  on("notify", async () => {
    if (typeof Notification === "undefined") { log("notifications: unavailable"); return; }
    const permission = await Notification.requestPermission();
    log("permission: " + permission);
    if (permission !== "granted") { return; }
    const n = new Notification(document.title, { body: "Your report is ready.", tag: "report" });
    n.onclick = () => log("notification: clicked");
    log("notification: created");
  });
  on("alert", () => { alert("Hello from the workspace."); log("alert: closed"); });
  on("confirm", () => log("confirm: " + confirm("Archive the old reports?")));
  on("prompt", () => log("prompt: " + prompt("Name of the new project?", "Apollo")));
  document.getElementById("upload").addEventListener("change", (event) => {
    const names = Array.from(event.target.files, (f) => f.name);
    log("files: " + (names.length ? names.join(", ") : "none"));
  });
  on("camera", async () => {
    try {
      const stream = await navigator.mediaDevices.getUserMedia({ video: true });
      stream.getTracks().forEach((t) => t.stop());
      log("camera: granted");
    } catch (e) {
      log("camera: denied (" + e.name + ")");
    }
  });
  window.addEventListener("message", (event) => {
    if (event.origin !== WIDGET_ORIGIN || typeof event.data !== "object" || !event.data) { return; }
    if (typeof event.data.widget === "string") { log("widget: " + event.data.widget); }
  });
</script>)JS";

// Three independent probes, each of which reports its result to the page's own list and to the
// parent window. The order of the reports is not fixed, since the bridge and the camera answer
// through promises while the notification probe runs straight through. Starting the bridge call
// inside then() turns an exception thrown by postMessage into a rejection, so it is reported as
// refused and the other probes still run. Opened outside a frame, the page is its own parent and
// the messages go to itself.
constexpr const char* kWidgetScript = R"JS(<script>
  function report(text) {
    const item = document.createElement("li");
    item.textContent = text;
    document.getElementById("log").append(item);
    window.parent.postMessage({ widget: text }, "*");
  }
  const handler = window.webkit && window.webkit.messageHandlers &&
                  window.webkit.messageHandlers.holmvikNotify;
  if (!handler) {
    report("bridge unavailable");
  } else {
    Promise.resolve()
      .then(() => handler.postMessage({ kind: "show", id: "w1", title: "Widget", body: "From the widget" }))
      .then((answer) => report("bridge answered " + JSON.stringify(answer)),
            (error) => report("bridge refused (" + error + ")"));
  }
  try {
    if (typeof Notification === "undefined") {
      report("notification unavailable");
    } else {
      new Notification("Widget", { body: "From the widget" });
      report("notification created (" + Notification.permission + ")");
    }
  } catch (e) {
    report("notification failed (" + e.name + ")");
  }
  if (!navigator.mediaDevices) {
    report("camera unavailable");
  } else {
    navigator.mediaDevices.getUserMedia({ video: true }).then(
      (stream) => { stream.getTracks().forEach((t) => t.stop()); report("camera granted"); },
      (e) => report("camera denied (" + e.name + ")"));
  }
</script>)JS";

}  // namespace

// signIn is kept by reference and must outlive this object. An empty companyName is allowed; pages
// then show the host instead.
DemoWorkspace::DemoWorkspace(const SignInRoutes& signIn, CompanyName companyName)
    : signIn_(signIn), companyName_(std::move(companyName)) {}

// Returning false leaves the response untouched for the next handler in the chain. That covers
// other methods too, so a POST to a page of the workspace is not answered here.
bool DemoWorkspace::handleCompany(const httplib::Request& req, httplib::Response& res) const {
  if (req.method != "GET" && req.method != "HEAD") return false;
  const std::string host = requestHost(req);

  // Answered before the session check, so that the browser's own request for an icon is not sent
  // to the sign-in page.
  if (req.path == "/favicon.ico") {
    res.status = 204;
    return true;
  }
  const std::string callId = callIdOf(req.path);
  // Paths are checked before the session, so an unknown path goes to the next handler and not to
  // the sign-in. Keep this list in step with the branches below: a page missing here is never
  // reached, and one listed here without a branch of its own gets the main page.
  const bool known = req.path == "/" || req.path == "/team" || req.path == "/files/report.txt" ||
                     req.path == "/files/notes.txt" || req.path == "/files/big.bin" ||
                     !callId.empty();
  if (!known) return false;

  // From here on the request has a session, and *email may be used without another check.
  const std::optional<std::string> email = signIn_.sessionEmail(req);
  if (!email) {
    res.status = 302;
    res.set_header("Cache-Control", "no-store");
    // As a workspace does: sign in first, then back to the page asked for.
    res.set_header("Location", signInFirst(req));
    return true;
  }
  const std::string name = companyName_ ? companyName_(host, *email) : host;

  // The attachment header makes the browser save this file whatever the link says. The notes
  // further down are sent without it, so there it is the link's download attribute that asks for
  // saving, under the name team-notes.txt.
  if (req.path == "/files/report.txt") {
    res.set_header("Content-Disposition", "attachment; filename=\"report.txt\"");
    res.set_content("Quarterly report of " + name + "\nEverything is on track.\n",
                    "text/plain; charset=utf-8");
    return true;
  }
  if (req.path == "/files/big.bin") {
    // Large and slow enough that two downloads of it overlap.
    res.set_header("Content-Disposition", "attachment; filename=\"big.bin\"");
    // httplib calls the provider again and again, with the offset reached and the length still to
    // send, until the whole size is written. The provider may therefore write less than `length`,
    // and it keeps no position of its own.
    res.set_content_provider(kBigFileSize, "application/octet-stream",
                             [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               std::string chunk(std::min<std::size_t>(length, kBigFileChunk),
                                                 '\0');
                               for (std::size_t i = 0; i < chunk.size(); ++i) {
                                 // The letter depends on the position in the file, not in the
                                 // chunk, so the content is the same however it is split. The
                                 // first chunk ends at offset 65535 with 'p' (65535 % 26 = 15) and
                                 // the second goes on at 65536 with 'q'.
                                 chunk[i] = static_cast<char>('a' + (offset + i) % 26);
                               }
                               // The pause blocks the thread that serves this download, so each
                               // download under way keeps one server thread busy.
                               std::this_thread::sleep_for(std::chrono::milliseconds(10));
                               // A failed write, as when the client has cancelled the download,
                               // returns false and makes httplib give up the transfer.
                               return sink.write(chunk.data(), chunk.size());
                             });
    return true;
  }
  if (req.path == "/files/notes.txt") {
    res.set_content("Team notes of " + name + "\n- Friday: demo day\n",
                    "text/plain; charset=utf-8");
    return true;
  }
  // Name and address are escaped here because they go into the body. The calls of page() below
  // pass the plain name, which page() escapes for the title; escaping it twice would show "&amp;"
  // in a name with "&".
  const std::string header = "<header><h1 id=\"company\">" + htmlEscaped(name) +
                             "</h1><span id=\"account\">Signed in as " + htmlEscaped(*email) +
                             "</span></header>\n";
  if (!callId.empty()) {
    answerHtml(res, 200, page("Call – " + name, header + callPage(callId)));
    return true;
  }
  if (req.path == "/team") {
    answerHtml(res, 200,
               page("Team – " + name,
                    header + "<main><section><h2>Team</h2>\n<p class=\"note\">Ada, Bo and "
                             "Cy are in the office today.</p>\n<a class=\"button\" "
                             "id=\"home-link\" href=\"/\">Back to the workspace</a>"
                             "</section></main>"));
    return true;
  }

  // Only "/" gets this far. The origin is used for the iframe, the partner link and the form, and
  // is also written as WIDGET_ORIGIN in a script ahead of kWorkspaceScript, whose message listener
  // needs it. The ids in the markup must match those the script looks up: a missing one would stop
  // the script there and leave the later controls without handlers.
  const std::string widget = widgetOrigin(req);
  const std::string body =
      header +
      "<main>\n"
      "<section><h2>Notifications</h2>\n<p class=\"note\">Get told when a report is ready.</p>\n"
      "<button class=\"primary\" id=\"notify\">Notify</button></section>\n"
      "<section><h2>Files</h2>\n"
      "<a class=\"button\" id=\"download-attachment\" href=\"/files/report.txt\">Report</a>\n"
      "<a class=\"button\" id=\"download-attribute\" href=\"/files/notes.txt\" "
      "download=\"team-notes.txt\">Team notes</a>\n"
      "<a class=\"button\" id=\"download-big\" href=\"/files/big.bin\" download>Archive</a>\n"
      "<p class=\"note\">Upload files:</p>\n<input type=\"file\" id=\"upload\" multiple>"
      "</section>\n"
      "<section><h2>Dialogs</h2>\n<button id=\"alert\">Alert</button>\n"
      "<button id=\"confirm\">Confirm</button>\n<button id=\"prompt\">Prompt</button></section>\n"
      "<section><h2>Camera</h2>\n<p class=\"note\">For video calls.</p>\n"
      "<button id=\"camera\">Start camera</button>\n"
      "<a class=\"button\" id=\"call-link\" href=\"/calls/daily\">Join the daily call</a>"
      "</section>\n"
      "<section><h2>Partner widget</h2>\n<iframe id=\"widget\" title=\"Partner widget\" src=\"" +
      widget +
      "/widget\"></iframe></section>\n"
      "<section><h2>Links</h2>\n"
      "<a class=\"button\" id=\"team-link\" href=\"/team\">Team</a>\n"
      "<a class=\"button\" id=\"partner-link\" href=\"" +
      widget +
      "/widget\">Partner site</a>\n"
      "<a class=\"button\" id=\"mail-link\" href=\"mailto:help@example.com\">Mail support</a>\n"
      "<a class=\"button\" id=\"login-link\" href=\"/login\">Sign in again</a>\n"
      "<form id=\"partner-form\" method=\"post\" action=\"" +
      widget +
      "/away\"><input type=\"hidden\" name=\"order\" value=\"1\"></form></section>\n"
      "<section id=\"log-card\"><h2>Log</h2>\n<ol id=\"log\"></ol></section>\n"
      "</main>\n<script>const WIDGET_ORIGIN = \"" +
      widget + "\";</script>\n" + kWorkspaceScript;
  answerHtml(res, 200, page(name, body));
  return true;
}

// Needs no session, as the widget host stands for a foreign site.
bool DemoWorkspace::handleWidget(const httplib::Request& req, httplib::Response& res) const {
  // Every request the foreign site gets is written down: a test can tell that
  // a navigation the app refused never reached it.
  std::cerr << "widget host: " << req.method << " " << req.path << std::endl;
  // Checked before the method, because the workspace's partner form arrives here as a POST.
  if (req.path == "/away") {
    answerHtml(res, 200, page("Partner site", "<main><p>The partner site.</p></main>"));
    return true;
  }
  // Goes before the GET check below, so the hostile widget decides for itself which methods it
  // answers.
  if (handleHostileWidget(req, res)) return true;
  if (req.method != "GET" || req.path != "/widget") return false;
  // Writes its own document instead of using page(), which would bring in the workspace's style;
  // the frame is only 110 pixels high.
  answerHtml(res, 200,
             "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
             "<title>Partner widget</title>\n<style>body { margin: 8px; font: 13px/1.4 "
             "system-ui, sans-serif; color: #1d2330; } h1 { font-size: 14px; margin: 0 0 4px; }"
             " ol { margin: 0; padding-left: 18px; }</style></head>\n"
             "<body><h1>Partner widget</h1><ol id=\"log\"></ol>\n" +
                 std::string(kWidgetScript) + "\n</body></html>\n");
  return true;
}

}  // namespace holmvik::sim
