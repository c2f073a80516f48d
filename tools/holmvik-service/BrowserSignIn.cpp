/*
 * Answers /login on a company host for a browser without a session, and builds the redirect that
 * leads there. signInFirst() packs the page asked for into `next`, the form carries it on in a
 * hidden field, and the POST sends the browser back to it with a session cookie. `next` comes from
 * the client on both steps, so each step checks it with isLocalPath() and falls back to "/".
 * Sessions are the business of SignInRoutes; nothing is stored here.
 */
#include "BrowserSignIn.h"

#include <httplib.h>

#include <iostream>

namespace holmvik::sim {
namespace {

// A path of this host: one slash first, no second one or backslash that a
// browser would read as another host, no control characters.
bool isLocalPath(const std::string& path) {
  // The size limit also turns down a very long path that is otherwise local; the sign-in then ends
  // on "/".
  if (path.empty() || path.size() > 2000 || path[0] != '/') return false;
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) return false;
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return false;
  }
  return true;
}

// A missing field and an empty one both come back as an empty string, so callers can't tell them
// apart.
std::string formValue(const httplib::Params& params, const char* name) {
  const auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

void signInForm(httplib::Response& res, const std::string& host, const std::string& next,
                bool refused) {
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content(
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Sign in – " +
          htmlEscaped(host) +
          "</title>\n<style>body { font: 15px/1.45 system-ui, sans-serif; background: #f3f4f7;"
          " color: #1d2330; display: flex; justify-content: center; padding-top: 10vh; }"
          " main { background: #fff; border-radius: 12px; padding: 24px 28px; }"
          " .error { color: #b3261e; }</style></head>\n<body><main>\n<h1>Sign in to " +
          htmlEscaped(host) + "</h1>\n" +
          (refused ? "<p class=\"error\" id=\"signin-error\">This address has no account "
                     "here.</p>\n"
                   : "") +
          "<form id=\"signin-form\" method=\"post\" action=\"/login\">\n"
          "<input type=\"hidden\" name=\"next\" value=\"" +
          htmlEscaped(next) +
          "\">\n<label>Work e-mail <input type=\"email\" name=\"email\" required "
          "autocomplete=\"username\"></label>\n<button type=\"submit\">Sign in</button>\n"
          "</form></main></body></html>\n",
      "text/html; charset=utf-8");
}

}  // namespace

// Both layers of encoding are needed. For /team?a=1&b=2 the inner one keeps each name and value
// whole, and the outer one keeps "&b=2" inside `next`; without it /login would read b as a
// parameter of its own. The parameters come out sorted by name, as httplib holds them, not in the
// order they were sent.
std::string signInFirst(const httplib::Request& req) {
  std::string target = req.path;
  if (!req.params.empty()) {
    target += "?";
    bool first = true;
    for (const auto& [name, value] : req.params) {
      target += (first ? "" : "&") + httplib::detail::encode_query_param(name) + "=" +
                httplib::detail::encode_query_param(value);
      first = false;
    }
  }
  return "/login?next=" + httplib::detail::encode_query_param(target);
}

bool handleBrowserSignIn(SignInRoutes& signIn, const httplib::Request& req,
                         httplib::Response& res) {
  if (req.path != "/login") return false;
  const std::string host = requestHost(req);
  // Written down, so that a test can tell that a refused navigation never asked for it.
  std::cerr << "company host: " << req.method << " /login" << std::endl;
  if (req.method == "GET" || req.method == "HEAD") {
    const std::string next = req.get_param_value("next");
    signInForm(res, host, isLocalPath(next) ? next : "/", false);
    return true;
  }
  if (req.method != "POST") return false;
  httplib::Params form;
  // Reads the fields from the body alone, so a `next` in the query of the POST's own URL has no
  // effect.
  httplib::detail::parse_query_text(req.body, form);
  std::string next = formValue(form, "next");
  if (!isLocalPath(next)) next = "/";
  const auto cookie = signIn.browserSession(req, formValue(form, "email"));
  if (!cookie) {
    signInForm(res, host, next, true);
    return true;
  }
  // 303 makes the browser fetch `next` with GET, so the e-mail address is not posted on to that
  // page.
  res.status = 303;
  res.set_header("Cache-Control", "no-store");
  res.set_header("Set-Cookie", *cookie);
  res.set_header("Location", next);
  return true;
}

}  // namespace holmvik::sim
