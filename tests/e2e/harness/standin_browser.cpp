// A stand-in default browser for end-to-end tests.
//
//   standin_browser --plan FILE --log FILE URL
//
// For the service's desktop sign-in page it does what a person would: it loads the
// page, fills in the form as the plan says (action=signin|shared_mailbox|cancel|none,
// email=...) and submits it (a page in auto-approve mode needs no form), follows the
// hand-over page to the app's callback URL and, as Chromium and most browsers on
// Linux do, hands that URL to `xdg-open`, which starts the app's desktop entry in
// whichever mode the session's XDG_CURRENT_DESKTOP selects. A workspace page (a
// company host, under holmvik.localhost) it loads as a browser would, following
// redirects and keeping the cookies they set; at the workspace's own sign-in form
// it signs in as the plan says, and it notes which page it ended on and whom that
// page says is signed in. Pages of other hosts it only notes: a test's service
// log then shows the app's own requests to them alone.
// Only loopback hosts are contacted, with certificate checks on against the local
// service's throwaway CA. Codes and challenges never reach the log.

#include <curl/curl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::ofstream logFile;

void note(const std::string& line) {
  logFile << line << std::endl;
}

// The URL with the values of secret-looking query items replaced.
std::string redacted(const std::string& url) {
  static const std::regex secret("([?&](code|code_challenge|code_verifier)=)[^&#]*");
  return std::regex_replace(url, secret, "$1<redacted>");
}

std::map<std::string, std::string> readPlan(const std::string& file) {
  std::map<std::string, std::string> plan;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) plan[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return plan;
}

std::string htmlUnescape(std::string text) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos;) {
      text.replace(pos, std::char_traits<char>::length(from), to);
      pos += std::char_traits<char>::length(to);
    }
  }
  return text;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};

struct Reply {
  long status = 0;
  std::string body;
  std::string location;
  std::string cookie;  // name=value of the last Set-Cookie
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Reply*>(user)->body.append(data, size * count);
  return size * count;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  const std::string line(data, size * count);
  static const std::regex location("^location:[ \t]*([^\r\n]*)", std::regex::icase);
  std::smatch m;
  static const std::regex cookie("^set-cookie:[ \t]*([^;\r\n]*)", std::regex::icase);
  if (std::regex_search(line, m, location)) static_cast<Reply*>(user)->location = m[1];
  if (std::regex_search(line, m, cookie)) static_cast<Reply*>(user)->cookie = m[1];
  return size * count;
}

// One HTTPS request; none when the transfer failed.
std::unique_ptr<Reply> fetch(const std::string& url, const std::string& ca, const std::string* form,
                             const std::string& cookies = {}) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return nullptr;
  auto reply = std::make_unique<Reply>();
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Stand-in browser");
  // Straight to the loopback service, whatever proxy the app that opened it
  // was given: a test's proxy log then shows the app's own requests alone.
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, reply.get());
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, reply.get());
  if (form) curl_easy_setopt(curl.get(), CURLOPT_COPYPOSTFIELDS, form->c_str());
  if (!cookies.empty()) curl_easy_setopt(curl.get(), CURLOPT_COOKIE, cookies.c_str());
  const CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK) {
    note(std::string("transfer failed: ") + curl_easy_strerror(rc));
    return nullptr;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply->status);
  return reply;
}

std::string part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK) return {};
  std::unique_ptr<char, CurlFree> owned(raw);
  return raw;
}

bool isLoopback(const std::string& host) {
  const std::string suffix = ".localhost";
  return host == "localhost" || host == "127.0.0.1" ||
         (host.size() > suffix.size() &&
          host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
}

bool isWorkspaceHost(const std::string& host) {
  const std::string suffix = ".holmvik.localhost";
  return host.size() > suffix.size() &&
         host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Hands the URL to the desktop as a browser does for a link to another application.
int desktopOpen(const std::string& url) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // A browser runs with the session's environment, not the app's test hooks.
    if (std::string(*e).rfind("HOLMVIK_TEST_PROBE=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  envp.reserve(env.size());
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string opener = "xdg-open", target = url;
  char* argv[] = {opener.data(), target.data(), nullptr};
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execvpe("xdg-open", argv, envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string formEscaped(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  std::unique_ptr<char, CurlFree> owned(escaped);
  return escaped ? escaped : "";
}

// A page as a browser shows it: redirects followed within loopback hosts, the
// cookies they set kept, the workspace's sign-in form filled in as planned.
int browse(std::string url, const std::string& ca, std::map<std::string, std::string>& plan) {
  std::string cookies;
  const std::string* form = nullptr;
  std::string formBody;
  for (int step = 0; step < 10; ++step) {
    std::unique_ptr<CURLU, UrlDeleter> at(curl_url());
    if (!at || curl_url_set(at.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        part(at.get(), CURLUPART_SCHEME) != "https" ||
        !isWorkspaceHost(part(at.get(), CURLUPART_HOST))) {
      note("shown without loading (not a workspace page)");
      return 0;
    }
    const auto reply = fetch(url, ca, form, cookies);
    form = nullptr;
    if (!reply) return 1;
    if (!reply->cookie.empty()) cookies = reply->cookie;
    const std::string path = part(at.get(), CURLUPART_PATH);
    if (reply->status >= 300 && reply->status < 400 && !reply->location.empty()) {
      if (curl_url_set(at.get(), CURLUPART_URL, reply->location.c_str(), 0) != CURLUE_OK) return 1;
      url = part(at.get(), CURLUPART_URL);
      note("redirected to " + part(at.get(), CURLUPART_PATH));
      continue;
    }
    std::smatch m;
    static const std::regex signInForm(
        R"RE(<form id="signin-form" method="post" action="([^"]*)">)RE");
    static const std::regex next(R"RE(<input type="hidden" name="next" value="([^"]*)">)RE");
    if (reply->status == 200 && std::regex_search(reply->body, m, signInForm)) {
      note("workspace sign-in form shown");
      if (plan["action"] != "signin" ||
          reply->body.find("id=\"signin-error\"") != std::string::npos) {
        return 0;
      }
      const std::string action = htmlUnescape(m[1]);
      std::string target = std::regex_search(reply->body, m, next) ? htmlUnescape(m[1]) : "/";
      formBody = "next=" + formEscaped(target) + "&email=" + formEscaped(plan["email"]);
      form = &formBody;
      if (curl_url_set(at.get(), CURLUPART_URL, action.c_str(), 0) != CURLUE_OK) return 1;
      url = part(at.get(), CURLUPART_URL);
      continue;
    }
    static const std::regex account(R"RE(<span id="account">Signed in as ([^<]*)</span>)RE");
    std::string line = "page " + path + " shown (status " + std::to_string(reply->status) + ")";
    if (std::regex_search(reply->body, m, account)) line += ", signed in as " + htmlUnescape(m[1]);
    note(line);
    return reply->status == 200 ? 0 : 1;
  }
  note("too many redirects");
  return 1;
}

}  // namespace

static int run(int argc, char** argv) {
  std::string planFile, logPath, url;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--plan" && i + 1 < argc) {
      planFile = argv[++i];
    } else if (arg == "--log" && i + 1 < argc) {
      logPath = argv[++i];
    } else {
      url = arg;
    }
  }
  logFile.open(logPath.empty() ? "/dev/null" : logPath, std::ios::app);
  note("open " + redacted(url));

  auto plan = readPlan(planFile);
  std::string ca;
  {
    std::ifstream in(plan["ca-file"]);
    std::getline(in, ca);
  }

  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    note("not a URL");
    return 1;
  }
  const std::string scheme = part(parsed.get(), CURLUPART_SCHEME);
  const std::string host = part(parsed.get(), CURLUPART_HOST);
  const std::string path = part(parsed.get(), CURLUPART_PATH);
  if (scheme != "https" || !isLoopback(host)) {
    note("shown without loading (not a loopback https address)");
    return 0;
  }
  if (path != "/api/mobile/v1/auth/start") {
    if (isWorkspaceHost(host)) return browse(url, ca, plan);
    note("shown without loading");
    return 0;
  }

  curl_global_init(CURL_GLOBAL_DEFAULT);
  const auto page = fetch(url, ca, nullptr);
  if (!page || page->status != 200) {
    note("sign-in page not shown (status " + std::to_string(page ? page->status : 0) + ")");
    return 1;
  }
  // The callback URL that a hand-over page sends the browser on to.
  const auto callbackOf = [](const std::string& body) -> std::string {
    static const std::regex link(R"RE(<a id="callback" href="([^"]*)">)RE");
    std::smatch m;
    return std::regex_search(body, m, link) ? htmlUnescape(m[1]) : std::string();
  };
  std::string callback = callbackOf(page->body);
  if (callback.empty()) {
    note("sign-in page shown");
    const std::string action = plan["action"];
    if (action == "none" || action.empty()) return 0;

    std::string form = "action=" + action;
    const auto add = [&form](const std::string& name, const std::string& value) {
      char* name64 = curl_easy_escape(nullptr, name.c_str(), static_cast<int>(name.size()));
      char* value64 = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
      std::unique_ptr<char, CurlFree> n(name64), v(value64);
      form += std::string("&") + name64 + "=" + value64;
    };
    add("email", plan["email"]);
    static const std::regex hidden(R"RE(<input type="hidden" name="([^"]+)" value="([^"]*)">)RE");
    for (auto it = std::sregex_iterator(page->body.begin(), page->body.end(), hidden);
         it != std::sregex_iterator(); ++it) {
      add(htmlUnescape((*it)[1]), htmlUnescape((*it)[2]));
    }

    const std::string origin =
        "https://" + host +
        (part(parsed.get(), CURLUPART_PORT).empty() ? ""
                                                    : ":" + part(parsed.get(), CURLUPART_PORT));
    const auto answer = fetch(origin + path, ca, &form);
    callback = answer && answer->status == 200 ? callbackOf(answer->body) : std::string();
    if (callback.empty()) {
      note("form answered without a hand-over page (status " +
           std::to_string(answer ? answer->status : 0) + ")");
      return 1;
    }
    if (answer->body.find("You can close this tab") != std::string::npos) {
      note("hand-over page says the tab can be closed");
    }
  } else {
    note("signed in without a form");
  }
  note("callback " + redacted(callback));
  const int rc = desktopOpen(callback);
  note("xdg-open exit " + std::to_string(rc));
  curl_global_cleanup();
  return rc == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  // What escapes is said on the way out, instead of ending in an abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "standin_browser: %s\n", error.what());
  } catch (...) {
    std::fputs("standin_browser: an unknown error\n", stderr);
  }
  return 1;
}
