// Where the workspace's navigations, pop-ups and downloads end up in the real app,
// signed in to the demo workspace, and what a hostile page cannot make it do.
// Links that leave the app go through the session's real default-application
// path (GIO and mimeapps.list) to stand-in applications that write down what
// they were given.

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "CreationWatch.h"
#include "E2eTest.h"
#include "Paths.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

constexpr const char* kAccount = "Signed in as ada@acme.example";
constexpr const char* kAccountScript = "document.getElementById('account')?.textContent ?? null";

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A JavaScript string literal of `text` (JSON's escaping is a subset of it).
std::string jsString(const std::string& text) {
  return json(text).dump();
}

// Every path below `root`, relative to it; unreadable corners are skipped.
std::set<std::string> listTree(const fs::path& root) {
  std::set<std::string> paths;
  std::error_code error;
  for (fs::recursive_directory_iterator
           it(root, fs::directory_options::skip_permission_denied, error),
       end;
       it != end; it.increment(error)) {
    if (error) break;
    paths.insert(fs::relative(it->path(), root, error).string());
  }
  return paths;
}

// The entries directly in `folder` that belong to this user.
std::set<std::string> ownEntries(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) == 0 && info.st_uid == ::getuid()) {
      names.insert(entry.path().filename().string());
    }
  }
  return names;
}

class WorkspaceNavigation : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    // Stand-in default applications: each writes the URI it was started with
    // into <artefacts>/<label>.log, as a mail or telephone application would
    // receive it.
    const fs::path recorder = home().root() / "record-uri";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$2\" >> \"" << artefacts().string()
                            << "/$1.log\"\n";
    fs::permissions(recorder, fs::perms::owner_all);
    for (const auto& [label, types] : std::map<std::string, std::vector<std::string>>{
             {"mail", {"x-scheme-handler/mailto"}},
             {"phone", {"x-scheme-handler/tel"}},
             // Whatever a page might hand on that it should not: an unknown scheme,
             // local files.
             {"stray", {"x-scheme-handler/holmvik-test-unknown", "text/plain"}}}) {
      const std::string id = "holmvik-e2e-" + label + ".desktop";
      desktop().writeEntry(id, "Stand-in " + label,
                           "\"" + recorder.string() + "\" " + label + " %u", types);
      for (const auto& type : types) desktop().setDefault(type, id);
    }
  }

  std::string handedTo(const std::string& label) const {
    return readAll(artefacts() / (label + ".log"));
  }

  void signIn() { startAndSignIn(); }

  std::string ownOrigin() const {
    return "https://acme.holmvik.localhost:" + std::to_string(servicePort());
  }
  std::string widgetOrigin() const {
    return "https://widgets.localhost:" + std::to_string(servicePort());
  }
  std::string serviceLog() const { return readAll(artefacts() / "service.log"); }
  fs::path downloads() { return home().home() / "Downloads"; }

  // Clicks a link the page did not have, made as the page would make it.
  void clickNewLink(const std::string& href, const std::string& downloadName = "",
                    bool withDownload = false) {
    // A block of its own: each evaluation shares the page's top-level scope.
    probe().eval("{ const a = document.createElement('a'); a.href = " + jsString(href) + ";" +
                 (withDownload ? "a.download = " + jsString(downloadName) + ";" : "") +
                 "document.body.append(a); a.click(); a.remove(); true }");
  }

  // This session has no file manager: each finished download says in a toast where
  // the file went, and asks nothing.
  void closeDownloadPanels() {
    EXPECT_TRUE(probe().state()["modal"].is_null()) << probe().state().dump();
  }

  // Marks the page, so that a reload or another page shows as the mark gone.
  void markPage() { probe().eval("window.demoMark = 'still here'; true"); }
  bool pageStayed() { return probe().eval("window.demoMark ?? null") == "still here"; }
};

TEST_F(WorkspaceNavigation, DownloadsPopUpsAndLinksGoWhereTheRulesSay) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());

  // An attachment response, and a download link to a foreign site: both are saved
  // in Downloads, and the foreign one never reaches the default browser.
  // One after the other: a page's next navigation cancels one not yet decided.
  probe().eval("document.getElementById('download-attachment').click(); true");
  EXPECT_TRUE(waitFor([&] {
    return readAll(downloads() / "report.txt").find("Quarterly report of Acme") == 0;
  })) << testing::PrintToString(listTree(downloads()));
  clickNewLink(widgetOrigin() + "/files/leaflet.txt", "leaflet.txt", true);
  EXPECT_TRUE(waitFor([&] { return readAll(downloads() / "leaflet.txt") == "Partner leaflet\n"; }))
      << testing::PrintToString(listTree(downloads()));
  EXPECT_EQ(browserLog().find("leaflet"), std::string::npos) << browserLog();
  closeDownloadPanels();

  // window.open: about:blank does nothing at all; a foreign page goes to the
  // default browser and the page stays; an own page replaces the page.
  markPage();
  const std::string before = browserLog();
  probe().eval("window.open('about:blank'); true");
  const std::string partner = widgetOrigin() + "/away?from=popup";
  probe().eval("window.open(" + jsString(partner) + "); true");
  EXPECT_TRUE(waitFor([&] {
    return browserLog().find("open " + partner + "\n") != std::string::npos;
  })) << browserLog();
  EXPECT_TRUE(pageStayed());
  // That page, once; nothing for the blank one.
  const std::string since = browserLog().substr(before.size());
  EXPECT_EQ(countOf(since, "open "), 1u) << since;
  EXPECT_EQ(serviceLog().find("widget host: GET /away"), std::string::npos);

  // mailto: and tel: go to the session's default mail and telephone applications.
  probe().eval("document.getElementById('mail-link').click(); true");
  clickNewLink("tel:+4930123456");
  EXPECT_TRUE(waitFor([&] {
    return handedTo("mail") == "mailto:help@example.com\n" &&
           handedTo("phone") == "tel:+4930123456\n";
  })) << "mail: "
      << handedTo("mail") << "phone: " << handedTo("phone");
  EXPECT_TRUE(pageStayed());
  EXPECT_TRUE(probe().state()["modal"].is_null()) << probe().state().dump();

  probe().eval("window.open('/team'); true");
  EXPECT_TRUE(waitFor([&] { return probe().state().value("url", "") == ownOrigin() + "/team"; }))
      << probe().state().dump();

  // A killed web process: the page it showed comes back by itself.
  ASSERT_TRUE(waitFor(
      [&] { return probe().eval("document.getElementById('home-link') !== null") == true; }));
  markPage();
  const auto webProcesses = descendantsNamed(appPid(), "WebKitWebProces");
  ASSERT_FALSE(webProcesses.empty());
  for (const pid_t pid : webProcesses) ::kill(pid, SIGKILL);
  EXPECT_TRUE(waitFor(
      [&] {
        return probe().eval(
                   "document.getElementById('home-link') !== null && "
                   "window.demoMark === undefined") == true;
      },
      30s))
      << probe().state().dump();
  EXPECT_EQ(probe().state().value("url", ""), ownOrigin() + "/team");

  // A main-frame link to the own sign-in page asks for sign-in: the start screen's
  // sign-in step, and the page itself is not requested.
  probe().eval("document.getElementById('home-link').click(); true");
  ASSERT_TRUE(waitFor([&] {
    return probe().eval(kAccountScript) == kAccount &&
           probe().state().value("url", "") == ownOrigin() + "/";
  }));
  const std::size_t loginRequests = countOf(serviceLog(), "GET /login");
  probe().eval("document.getElementById('login-link').click(); true");
  EXPECT_TRUE(waitForTree([&](const json& tree) {
    return probe().state().value("screen", "") == "start" && ui::visible(tree, "signin");
  })) << describeLastTree();
  screenshot("sign-in-asked");
  EXPECT_EQ(countOf(serviceLog(), "GET /login"), loginRequests);
}

// The page's own pop-ups use up its limit of opens in the default browser; the
// user's real click on a foreign link still gets there.
TEST_F(WorkspaceNavigation, AUserClickReachesTheBrowserAfterThePageUsedItsLimit) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());

  // From a timer well after the probe's script, so that no user gesture carries
  // over to the calls.
  const std::string popup = widgetOrigin() + "/away?from=page";
  probe().eval("setTimeout(() => { for (let i = 0; i < 3; i++) window.open(" + jsString(popup) +
               " + i); }, 1500); true");
  ASSERT_TRUE(waitFor([&] { return countOf(browserLog(), "open " + popup) == 3; })) << browserLog();

  // A link over the whole page, clicked with the mouse.
  const std::string link = widgetOrigin() + "/away?from=click";
  probe().eval("{ const a = document.createElement('a'); a.href = " + jsString(link) +
               "; a.style.cssText = 'position:fixed;inset:0;z-index:2147483647;display:block';"
               " document.body.append(a); true }");
  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(clickWidget("content"));
  EXPECT_TRUE(waitFor([&] {
    return browserLog().find("open " + link + "\n") != std::string::npos;
  })) << browserLog();
  EXPECT_EQ(countOf(browserLog(), "open " + popup), 3u) << browserLog();
}

// A hostile page: names that try to leave Downloads, navigations to schemes that
// must go nowhere, and a flood of pop-ups. The app stays responsive, shows nothing
// the rules do not allow, and writes only into its own folders and Downloads.
TEST_F(WorkspaceNavigation, AHostilePageGetsNothingOut) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  const fs::path root = home().root();
  const fs::path tmp = fs::temp_directory_path();
  const std::set<std::string> filesBefore = listTree(root);
  const std::set<std::string> tmpBefore = ownEntries(tmp);
  // The machine's other users of the folder, other tests and tools among them,
  // make entries there at any time: where the kernel says who made each, only
  // this test's own processes count.
  CreationWatch tmpWatch(tmp, "HOME=" + home().home().string());
  const std::string browserBefore = browserLog();

  // Each download says which it is in its body. Whatever name it asks for, as an
  // attachment's file name or as a link's download attribute, it lands directly in
  // Downloads, under a name that is one plain, visible file name. One at a time:
  // a page's next navigation would cancel one not yet decided.
  const auto saved = [&] {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(downloads(), error)) {
      files[entry.path().filename().string()] = readAll(entry.path());
    }
    return files;
  };
  const std::vector<std::string> names = {
      "../../evil.sh",
      // Were it written where it says, the check of /tmp below would see it.
      "/tmp/holmvik-escaped.txt",
      "..",
      "report\x01\x1f\x7f.txt",
      "nul\0name.txt"s,
      "line\nbreak.sh",
      "\u202Etxt.exe",
      ".bashrc",
      "a:b\\c.txt",
      "",
  };
  for (const bool attribute : {false, true}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string body =
          std::string(attribute ? "attribute " : "attachment ") + std::to_string(i);
      SCOPED_TRACE(body);
      const std::string query =
          attribute ? "" : "u.searchParams.set('name', " + jsString(names[i]) + ");";
      const std::string download = attribute ? "a.download = " + jsString(names[i]) + ";" : "";
      probe().eval(std::string("{ const u = new URL('/files/named', location.href);")
                       .append(query)
                       .append("u.searchParams.set('body', '")
                       .append(body)
                       .append("'); const a = document.createElement('a'); a.href = u.href;")
                       .append(download)
                       .append("document.body.append(a); a.click(); a.remove(); true }"));
      // Saved once a visible file holds it: the engine's and the app's
      // partial files are hidden and hold it earlier.
      EXPECT_TRUE(waitFor([&] {
        const auto files = saved();
        return std::any_of(files.begin(), files.end(), [&](const auto& file) {
          return file.second == body + "\n" && file.first.front() != '.';
        });
      })) << testing::PrintToString(names[i])
          << " " << testing::PrintToString(saved());
    }
  }
  const auto files = saved();
  EXPECT_EQ(files.size(), 2 * names.size()) << testing::PrintToString(files);
  for (const auto& [name, body] : files) {
    EXPECT_TRUE(fs::is_regular_file(downloads() / name)) << name;
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name.front(), '.') << name;
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](unsigned char c) {
      return c < 0x20 || c == 0x7f || c == '/';
    })) << testing::PrintToString(name);
    EXPECT_EQ(name.find("\u202E"), std::string::npos) << name;
  }
  EXPECT_EQ(files.count("evil.sh"), 1u) << testing::PrintToString(files);
  EXPECT_FALSE(fs::exists(root / "evil.sh"));
  EXPECT_FALSE(fs::exists("/tmp/holmvik-escaped.txt"));
  closeDownloadPanels();

  // Navigations of the top frame to schemes the rules do not load here: nothing is
  // shown, nothing is handed on, the page stays.
  markPage();
  const std::string pageUrl = probe().state().value("url", "");
  struct Case {
    const char* what;
    std::string script;
  };
  const std::string appCallback = paths::callbackScheme() + "://auth/callback?code=planted";
  const std::vector<Case> cases = {
      {"file: by script", "location.href = 'file:///etc/hostname'"},
      {"file: by a link", "CLICK file:///etc/hostname"},
      {"javascript: by script", "location.href = 'javascript:void(window.ranHere = 1)'"},
      {"javascript: in a new window", "window.open('javascript:void(window.ranThere = 1)')"},
      // Allowed by the rules; the engine itself keeps data: pages out of the top frame.
      {"data: by script", "location.href = 'data:text/html,<p>data page</p>'"},
      {"data: by a link", "CLICK data:text/html,<p>data link</p>"},
      {"data: in a new window", "window.open('data:text/html,<p>popped</p>')"},
      {"an unknown scheme by script", "location.href = 'holmvik-test-unknown:payload'"},
      {"an unknown scheme by a link", "CLICK holmvik-test-unknown:clicked"},
      {"an unknown scheme in a new window", "window.open('holmvik-test-unknown:popup')"},
      {"the app's own callback", "location.href = " + jsString(appCallback)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.script.rfind("CLICK ", 0) == 0) {
      clickNewLink(c.script.substr(6));
    } else {
      probe().eval(c.script + "; true");
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(pageStayed());
    EXPECT_EQ(probe().eval(kAccountScript), kAccount);
    const json state = probe().state();
    EXPECT_EQ(state.value("screen", ""), "web");
    EXPECT_EQ(state.value("url", ""), pageUrl);
    EXPECT_TRUE(state["modal"].is_null()) << state.dump();
  }
  EXPECT_EQ(handedTo("stray"), "");
  EXPECT_EQ(browserLog(), browserBefore);

  // A thousand pop-ups of a foreign page: the default browser gets no more than the
  // limit of opens no user gesture started, and the app still answers at once.
  const std::string flood = widgetOrigin() + "/away?flood=";
  // From a timer, as a page would: the probe's own script counts as a user gesture,
  // which the engine passes on to timers set within a second.
  probe().eval("setTimeout(() => { for (let i = 0; i < 1000; i++) window.open(" + jsString(flood) +
               " + i); }, 1500); true");
  EXPECT_TRUE(waitFor([&] { return countOf(browserLog(), "open " + flood) >= 1; }));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(probe().eval("1 + 1", 5s), 2);
  EXPECT_NO_THROW(probe().tree());
  EXPECT_TRUE(pageStayed());
  const std::size_t opened = countOf(browserLog(), "open " + flood);
  EXPECT_LE(opened, 3u) << browserLog();
  EXPECT_EQ(serviceLog().find("widget host: GET /away"), std::string::npos);
  EXPECT_TRUE(appRunning());

  // Nothing was written outside the app's folders and Downloads: in this session's
  // home and XDG folders, and in the shared temporary folder.
  const std::vector<std::string> allowed = {
      "home/Downloads", "config/holmvik", "data/holmvik", "cache/holmvik", "state/holmvik",
      // The desktop's list of recent files, where finished downloads are announced.
      "data/recently-used.xbel",
      // The web engine's sandbox notes for each web process, and its sockets, in the
      // session's runtime folder.
      "runtime/.flatpak", "runtime/webkitgtk",
      // The system's GL driver keeps its compiled shaders here for every program.
      "cache/mesa_shader_cache"};
  for (const std::string& path : listTree(root)) {
    if (filesBefore.count(path)) continue;
    const bool inOwn = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) {
      return path == a || path.rfind(a + "/", 0) == 0;
    });
    EXPECT_TRUE(inOwn) << "written outside: " << path;
  }
  if (tmpWatch.available()) {
    for (const std::string& name : tmpWatch.stopAndTakeOwn()) {
      ADD_FAILURE() << "made in " << tmp << " by this test's processes: " << name;
    }
    return;
  }
  for (const std::string& name : ownEntries(tmp)) {
    // Other test sessions, benchmark runs and test scripts, and the compiler's scratch files: the
    // project's own tools, which may run beside this test on a developer's machine.
    static const std::regex others("holmvik-(e2e|bench|test)-.*|cc[A-Za-z0-9]{6}\\..+");
    if (tmpBefore.count(name) || std::regex_match(name, others)) continue;
    ADD_FAILURE() << "new in " << tmp << ": " << name;
  }
}

}  // namespace
}  // namespace holmvik::e2e
