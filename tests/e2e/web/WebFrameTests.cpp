// What WebKitGTK does not tell by itself, and the app's rules need: which
// frame a navigation targets, which frame a page message comes from, and
// which frame's origin asks for camera or microphone. Plus the panels,
// downloads, new windows and clearing the data store.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>

#include "WebTestKit.h"

namespace holmvik::e2e {
namespace {

std::string fill(std::string html, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    for (auto at = html.find(key); at != std::string::npos; at = html.find(key, at)) {
      html.replace(at, key.size(), value);
      at += value.size();
    }
  }
  return html;
}

class WebFrames : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    test.emplace(scratch("service"));
    // Ports are known after start; pages name other sites through placeholders.
    ASSERT_TRUE(test->service.start());
    own = test->origin(PageService::ownHost);
    widget = test->origin(PageService::widgetHost);
    elsewhere = test->origin(PageService::elsewhereHost);
    context = gtk::WebKitContext::create({"holmvik", test->service.ca().caCert.string()},
                                         testDispatcher());
    view = context->makeWebView({});
    delegate = std::make_shared<RecordingDelegate>(own);
    view->setDelegate(delegate);
    window.emplace(*view);
    loads.emplace(*view);
  }

  void page(const std::string& host, const std::string& path, const std::string& html) {
    test->page(host, path,
               fill(html, {{"OWN", own}, {"WIDGET", widget}, {"ELSEWHERE", elsewhere}}));
  }

  void open(const std::string& path) {
    int before = loads->finished;
    view->load({own + path});
    ASSERT_TRUE(runUntil([&] { return loads->finished > before; }));
  }

  bool asked(const std::string& url) const { return delegate->askedFor(url) != nullptr; }

  // What reached `host`, one request a line, with what the engine fetched it for.
  std::string requestsSeen(const std::string& host) const {
    std::string lines;
    for (const auto& request : test->service.requests()) {
      if (request.host != host) continue;
      lines += request.method + " " + request.target + " (" +
               request.header("Sec-Fetch-Dest").value_or("?") + ")\n";
    }
    return lines;
  }

  // Requests for `target` that the engine fetched as `destination` (any
  // when empty).
  std::size_t requestsFor(const std::string& host, const std::string& target,
                          const std::string& destination) const {
    std::size_t count = 0;
    for (const auto& request : test->service.requests()) {
      if (request.host == host && request.target == target &&
          (destination.empty() || request.header("Sec-Fetch-Dest").value_or("") == destination)) {
        ++count;
      }
    }
    return count;
  }

  std::optional<PageService> test;  // made in SetUp, in the session's home
  std::string own, widget, elsewhere;
  std::unique_ptr<gtk::WebKitContext> context;
  std::shared_ptr<platform::WebView> view;
  std::shared_ptr<RecordingDelegate> delegate;
  std::optional<TestWindow> window;
  std::optional<LoadCounter> loads;
};

TEST_F(WebFrames, MainFrameFlag) {
  page(PageService::ownHost, "/", R"(<!doctype html><body>
    <iframe id="widget" src="WIDGET/widget"></iframe>
    <iframe id="ownframe" src="/login"></iframe>
    <a id="away" href="ELSEWHERE/away">away</a>
    <a id="signin" href="/login">sign in</a>
    <form id="search" action="ELSEWHERE/search"><input name="q" value="x"></form>
    <form id="post" method="post" action="ELSEWHERE/posted"><input name="once" value="1"></form>
    </body>)");
  page(PageService::ownHost, "/login", "<!doctype html><p>sign-in page</p>");
  page(PageService::widgetHost, "/widget", R"(<!doctype html><a id="next" href="/widget2">next</a>
    <script>addEventListener("message", (e) => { if (e.data === "next") document.getElementById("next").click(); });</script>)");
  page(PageService::widgetHost, "/widget2", "<!doctype html><p>widget, second page</p>");
  page(PageService::elsewhereHost, "/.*", "<!doctype html><p>must not show in the app</p>");

  open("/");
  ASSERT_TRUE(runUntil([&] { return asked(widget + "/widget") && asked(own + "/login"); }));
  ASSERT_TRUE(runUntil([&] { return test->requestsTo(PageService::widgetHost, "/widget") == 1; }));

  // A foreign frame loads in place; an own frame on a sign-in path too.
  EXPECT_EQ(delegate->askedFor(widget + "/widget")->action.targetIsMainFrame, false);
  EXPECT_EQ(delegate->askedFor(widget + "/widget")->decision, WebPolicy::Decision::allow);
  EXPECT_EQ(delegate->askedFor(own + "/login")->action.targetIsMainFrame, false);
  EXPECT_EQ(delegate->signIns, 0);

  // A link inside the foreign frame stays in the frame.
  view->evaluateJavaScript(
      "document.getElementById('widget').contentWindow.postMessage('next', '*')");
  ASSERT_TRUE(runUntil([&] { return test->requestsTo(PageService::widgetHost, "/widget2") == 1; }));
  EXPECT_EQ(delegate->askedFor(widget + "/widget2")->action.targetIsMainFrame, false);

  // A top-frame link to a foreign site goes to the browser without any
  // request from the app.
  int committed = loads->committed;
  view->evaluateJavaScript("document.getElementById('away').click()");
  ASSERT_TRUE(runUntil([&] { return !delegate->openedInBrowser.empty(); }));
  EXPECT_EQ(delegate->openedInBrowser.back(), elsewhere + "/away");
  EXPECT_EQ(delegate->askedFor(elsewhere + "/away")->action.targetIsMainFrame, true);
  // So does a form submitted to a foreign site.
  view->evaluateJavaScript("document.getElementById('search').requestSubmit()");
  ASSERT_TRUE(runUntil([&] { return delegate->openedInBrowser.size() == 2; }));
  EXPECT_EQ(delegate->openedInBrowser.back(), elsewhere + "/search?q=x");

  // Script navigations of the top frame, a location change and a
  // form.submit() (which fires no submit event), are known as top-frame ones
  // before their request leaves: the foreign server never sees them.
  view->evaluateJavaScript("location.href = '" + elsewhere + "/script'");
  ASSERT_TRUE(runUntil([&] { return delegate->openedInBrowser.size() == 3; }));
  EXPECT_EQ(delegate->openedInBrowser.back(), elsewhere + "/script");
  EXPECT_EQ(delegate->askedFor(elsewhere + "/script")->action.targetIsMainFrame, true);
  view->evaluateJavaScript("document.getElementById('post').submit()");
  ASSERT_TRUE(runUntil([&] { return delegate->openedInBrowser.size() == 4; }));
  EXPECT_EQ(delegate->openedInBrowser.back(), elsewhere + "/posted");
  // A script navigation to the own sign-in path asks for sign-in and sends
  // nothing either.
  view->evaluateJavaScript("location.assign('/login?again')");
  ASSERT_TRUE(runUntil([&] { return delegate->signIns == 1; }));

  // The own sign-in path in the top frame asks for sign-in instead of loading.
  view->evaluateJavaScript("document.getElementById('signin').click()");
  ASSERT_TRUE(runUntil([&] { return delegate->signIns == 2; }));

  runFor(1s);
  EXPECT_EQ(test->requestsTo(PageService::elsewhereHost), 0u)
      << "no request left for the foreign site:\n"
      << requestsSeen(PageService::elsewhereHost);
  // The sign-in frame loads once; the script navigation to the sign-in path
  // never leaves. The engine may hand over a link's navigation before the
  // page's click is seen (under load on one engine release in a few runs):
  // its frame is known only at the response, which is refused before any of
  // it shows, so at most that one document request reaches the own host.
  EXPECT_EQ(requestsFor(PageService::ownHost, "/login", "iframe"), 1u)
      << requestsSeen(PageService::ownHost);
  EXPECT_EQ(requestsFor(PageService::ownHost, "/login?again", ""), 0u)
      << requestsSeen(PageService::ownHost);
  EXPECT_LE(requestsFor(PageService::ownHost, "/login", "document"), 1u)
      << requestsSeen(PageService::ownHost);
  EXPECT_EQ(loads->committed, committed);
  EXPECT_EQ(view->url(), own + "/");
  EXPECT_TRUE(screenshot("web-main-frame"));
}

TEST_F(WebFrames, PageMessageSender) {
  std::vector<platform::ScriptMessage> messages;
  view->addScriptMessageHandlerWithReply(
      "holmvikNotify", [&](const platform::ScriptMessage& message, platform::ScriptReply reply) {
        messages.push_back(message);
        const auto* body = message.body ? message.body->get<JsValue::Object>() : nullptr;
        if (body && body->count("fail")) {
          reply(std::nullopt, std::string("refused"));
        } else {
          reply(JsValue(JsValue::Object{{"echo", message.body.value_or(JsValue("undefined"))}}),
                std::nullopt);
        }
      });
  const std::string attempt = R"(
    const post = (body) => window.webkit.messageHandlers.holmvikNotify.postMessage(body);
    let outcome = "posted";
    try { post({ kind: "show", id: "x", title: "from a frame" }); } catch (e) { outcome = "unavailable"; }
    const forged = JSON.stringify({ id: 1, name: "holmvikNotify", body: JSON.stringify({ forged: true }) });
    dispatchEvent(new CustomEvent("holmvik-bridge-post", { detail: forged }));
    parent.postMessage(location.host + ":" + outcome, "*");)";
  // A frame of another origin cannot reach the top window's events either. (A
  // frame of the same origin can script the top page anyway; what it sends
  // through the top page counts as the top page's.)
  const std::string reachTop = R"(
    try { top.dispatchEvent(new CustomEvent("holmvik-bridge-post", { detail: forged })); } catch (e) {})";
  page(PageService::ownHost, "/", R"(<!doctype html><body>
    <script>
      window.frameOutcomes = [];
      addEventListener("message", (e) => window.frameOutcomes.push(e.data));
      window.replies = [];
      const handler = window.webkit.messageHandlers.holmvikNotify;
      handler.postMessage({ kind: "show", id: "n1", title: "from the top", n: [1, 2.5, true, null] })
        .then((v) => window.replies.push(v));
      handler.postMessage().then((v) => window.replies.push(v));
      handler.postMessage({ fail: 1 }).catch((e) => window.replies.push("error: " + e.message));
    </script>
    <iframe src="WIDGET/poster"></iframe>
    <iframe src="/poster"></iframe></body>)");
  page(PageService::widgetHost, "/poster",
       "<!doctype html><script>" + attempt + reachTop + "</script>");
  page(PageService::ownHost, "/poster", "<!doctype html><script>" + attempt + "</script>");

  open("/");
  ASSERT_TRUE(waitForValue(*view, "window.frameOutcomes.sort()",
                           "[\"" + std::string(PageService::ownHost) + ":" +
                               std::to_string(test->service.port()) + ":unavailable\",\"" +
                               PageService::widgetHost + ":" +
                               std::to_string(test->service.port()) + ":unavailable\"]"));
  ASSERT_TRUE(waitForValue(*view, "window.replies.length", "3"));
  runFor(500ms);

  // Only the top frame's three messages arrived, with its address.
  ASSERT_EQ(messages.size(), 3u);
  for (const auto& message : messages) {
    EXPECT_TRUE(message.frame.isMainFrame);
    EXPECT_EQ(message.frame.url, own + "/");
  }
  JsValue expected(JsValue::Object{
      {"kind", "show"},
      {"id", "n1"},
      {"title", "from the top"},
      {"n", JsValue::Array{JsValue(1), JsValue(2.5), JsValue(true), JsValue(nullptr)}}});
  EXPECT_EQ(messages[0].body, expected);
  EXPECT_FALSE(messages[1].body.has_value());  // undefined stays absent
  // Replies reach the page: a value, and an error as a rejection.
  EXPECT_EQ(
      evaluate(*view, "JSON.stringify(window.replies)"),
      R"("[{\"echo\":{\"id\":\"n1\",\"kind\":\"show\",\"n\":[1,2.5,true,null],\"title\":\"from the top\"}},{\"echo\":\"undefined\"},\"error: refused\"]")");

  // Without handlers, the page sees none.
  view->removeAllScriptMessageHandlers();
  open("/");
  EXPECT_EQ(evaluate(*view, "typeof window.webkit"), "\"undefined\"");
  EXPECT_EQ(messages.size(), 3u);
}

TEST_F(WebFrames, CaptureOrigin) {
  webkit_settings_set_enable_mock_capture_devices(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(gtk::WebKitContext::widgetOf(*view))), TRUE);
  const std::string capture = R"(
    const ask = () => navigator.mediaDevices.getUserMedia({ video: true, audio: true }).then(
      (s) => { s.getTracks().forEach((t) => t.stop()); return "granted"; },
      (e) => "denied:" + e.name);)";
  const std::string framed = "<!doctype html><script>" + capture + R"(
      addEventListener("message", (e) => {
        if (e.data === "go") ask().then((r) => parent.postMessage(r, "*"));
        if (e.data === "video") navigator.mediaDevices.getUserMedia({ video: true }).then(
          (s) => { s.getTracks().forEach((t) => t.stop()); parent.postMessage("granted", "*"); },
          (e) => parent.postMessage("denied:" + e.name, "*"));
      });
    </script>)";
  page(PageService::ownHost, "/", R"(<!doctype html><body>
    <iframe id="widget" src="WIDGET/camera" allow="camera; microphone"></iframe>
    <iframe id="own" src="/camera" allow="camera; microphone"></iframe>
    <script>)" + capture + R"(
      window.result = "pending";
      window.frameResult = "pending";
      window.ownFrameResult = "pending";
      addEventListener("message", (e) => {
        if (e.source === document.getElementById("own").contentWindow) window.ownFrameResult = e.data;
        else window.frameResult = e.data;
      });
      window.askTop = () => ask().then((r) => { window.result = r; });
    </script></body>)");
  page(PageService::widgetHost, "/camera", framed);
  page(PageService::ownHost, "/camera", framed);

  open("/");
  view->evaluateJavaScript("window.askTop()");
  ASSERT_TRUE(waitForValue(*view, "window.result", "\"granted\""));
  ASSERT_EQ(delegate->captures.size(), 1u);
  const auto& top = delegate->captures[0];
  EXPECT_EQ(top.origin.scheme, "https");
  EXPECT_EQ(top.origin.host, PageService::ownHost);
  EXPECT_EQ(top.origin.port, test->service.port());
  EXPECT_TRUE(top.frame.isMainFrame);
  // The page asked for video and audio: the kind arrives through the seam.
  EXPECT_EQ(top.type, platform::MediaCaptureType::cameraAndMicrophone);
  EXPECT_EQ(top.answer, platform::PermissionDecision::grant);

  // A frame of another origin is refused in the frame: the engine never asks.
  view->evaluateJavaScript(
      "document.getElementById('widget').contentWindow.postMessage('go', '*')");
  ASSERT_TRUE(waitForValue(*view, "window.frameResult", "\"denied:NotAllowedError\""));
  EXPECT_EQ(delegate->captures.size(), 1u);

  // A frame of the top page's origin asks the app, which is told the frame.
  view->evaluateJavaScript("document.getElementById('own').contentWindow.postMessage('go', '*')");
  ASSERT_TRUE(waitForValue(*view, "window.ownFrameResult", "\"granted\""));
  ASSERT_EQ(delegate->captures.size(), 2u);
  const auto& sameOrigin = delegate->captures[1];
  EXPECT_EQ(sameOrigin.origin.host, PageService::ownHost);
  EXPECT_FALSE(sameOrigin.frame.isMainFrame);
  EXPECT_EQ(sameOrigin.frame.url, own + "/camera");
  EXPECT_EQ(sameOrigin.answer, platform::PermissionDecision::grant);

  // Both at the same moment: the workspace still gets its camera.
  view->evaluateJavaScript(
      "window.result = 'pending'; window.frameResult = 'pending';"
      "document.getElementById('widget').contentWindow.postMessage('video', '*');"
      "window.askTop();");
  ASSERT_TRUE(waitForValue(*view, "window.result", "\"granted\""));
  ASSERT_TRUE(waitForValue(*view, "window.frameResult", "\"denied:NotAllowedError\""));
}

TEST_F(WebFrames, PanelsAndDownloads) {
  page(PageService::ownHost, "/", R"(<!doctype html><body>
    <a id="file" href="/report">report</a>
    <a id="blank" href="ELSEWHERE/new" target="_blank">new</a>
    <script>
      window.panels = () => {
        alert("hello");
        return JSON.stringify([confirm("sure?"), prompt("name?", "abc"), prompt("again?")]);
      };
    </script></body>)");
  test->service.route("GET", PageService::ownHost, "/report",
                      [](const httplib::Request&, httplib::Response& response, const std::smatch&) {
                        response.set_header("Content-Disposition",
                                            "Attachment; filename=\"report.txt\"");
                        response.set_content("quarterly numbers\n", "text/plain");
                      });
  test->service.route(
      "GET", PageService::ownHost, "/cookie",
      [](const httplib::Request& request, httplib::Response& response, const std::smatch&) {
        bool has = request.get_header_value("Cookie").find("jar=") != std::string::npos;
        response.set_content(has ? "with cookie" : "without cookie", "text/plain");
      });

  // Panels: the page waits for each answer.
  open("/");
  delegate->confirmAnswer = true;
  delegate->promptAnswer = std::nullopt;
  EXPECT_EQ(evaluate(*view, "window.panels()"), R"("[true,null,null]")");
  delegate->confirmAnswer = false;
  delegate->promptAnswer = "";
  EXPECT_EQ(evaluate(*view, "window.panels()"), R"("[false,\"\",\"\"]")");
  EXPECT_EQ(delegate->alerts, (std::vector<std::string>{"hello", "sure?", "name?", "again?",
                                                        "hello", "sure?", "name?", "again?"}));

  // An attachment becomes a download written where the delegate says.
  auto target = scratch("downloads") / "report.txt";
  auto saving = std::make_shared<SavingDownload>(target);
  delegate->onDownload = [saving](const std::shared_ptr<platform::Download>& download) {
    download->setDelegate(saving);
  };
  view->evaluateJavaScript("document.getElementById('file').click()");
  ASSERT_TRUE(runUntil([&] { return saving->finished || saving->failed; }));
  EXPECT_TRUE(saving->finished);
  EXPECT_EQ(saving->suggestedName, "report.txt");
  std::ifstream file(target);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "quarterly numbers\n");
  EXPECT_EQ(view->url(), own + "/");

  // New windows: a foreign target=_blank link goes to the browser; an own
  // window.open reaches the delegate, which never gets a second view.
  view->evaluateJavaScript("document.getElementById('blank').click()");
  ASSERT_TRUE(runUntil([&] { return !delegate->openedInBrowser.empty(); }));
  EXPECT_EQ(delegate->askedFor(elsewhere + "/new")->action.targetIsMainFrame, std::nullopt);
  view->evaluateJavaScript("window.open('/next')");
  ASSERT_TRUE(runUntil([&] { return !delegate->newWindows.empty(); }));
  EXPECT_EQ(delegate->newWindows[0].url, own + "/next");

  // The store: a cookie set is sent, and removing all data removes it.
  Cookie cookie;
  cookie.name = "jar";
  cookie.value = "1";
  cookie.domain = PageService::ownHost;
  cookie.path = "/";
  cookie.secure = true;
  bool done = false;
  context->dataStore().setCookie(cookie, [&] { done = true; });
  ASSERT_TRUE(runUntil([&] { return done; }));
  open("/cookie");
  EXPECT_EQ(evaluate(*view, "document.body.textContent"), "\"with cookie\"");
  done = false;
  bool removed = false;
  context->dataStore().removeAllData(holmvik::platform::Completion<void(bool)>(
      [&](bool cleared) {
        removed = cleared;
        done = true;
      },
      false));
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_TRUE(removed);
  open("/cookie");
  EXPECT_EQ(evaluate(*view, "document.body.textContent"), "\"without cookie\"");
}

}  // namespace
}  // namespace holmvik::e2e
