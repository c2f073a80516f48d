#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "MacCore/Html.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace holmvik::sim {

// The desktop sign-in of a company host, standing in for "Sign in with Google":
//
//   GET  /api/mobile/v1/auth/start?client=desktop&code_challenge=..&code_challenge_method=S256
//        &device_id=..[&device_name=..]
//        -> an HTML form: e-mail field, buttons "Sign in", "Use a shared mailbox", "Cancel";
//           with auto-approve, at once the hand-over page below for the demo account.
//   POST /api/mobile/v1/auth/start (the form)
//        -> a hand-over page that sends the browser on to
//           <callbackScheme>://auth-done?code=<one-time code>, or ?error=<reason>, and tells
//           the user that the tab can be closed.
//   POST /api/mobile/v1/auth/desktop-session  {"code","code_verifier","device_id"}
//        -> 200 with Set-Cookie holmvik_session=...; Path=/; Max-Age=2592000; Secure; HttpOnly;
//           SameSite=Lax (host-only; kept for 30 days, so that it outlives the app's run)
//        -> 401 {"reason":"code_unknown"|"expired"}, 400 {"reason":"failed"} for a bad body.
//
// A code is bound to the challenge, the device and the host it was issued on, and is
// consumed by the first redeem attempt that names it, whatever the outcome, so a wrong
// verifier cannot be retried. Codes, verifiers and session values are never logged.
// Thread-safe: the HTTPS server calls in from its worker threads.
class SignInRoutes {
 public:
  struct Options {
    std::string callbackScheme;              // e.g. "com.holmvik.desktop"
    std::chrono::seconds codeLifetime{120};  // how long a code may be redeemed
    std::function<bool(const std::string& host, const std::string& email)> accountBelongs;
    std::size_t maxPendingCodes = 1000;  // older codes are dropped past this
    // Not empty: every valid start signs this account in without showing the form
    // (for tests). The account check above still applies.
    std::string autoApproveEmail;
  };

  explicit SignInRoutes(Options options);

  // Handles the sign-in paths of a company host; false when the path is none of them.
  bool handle(const httplib::Request& req, httplib::Response& res);

  // A browser's own sign-in on the request's host, as a workspace's web sign-in
  // does without the app: the Set-Cookie value of a new session for `email`,
  // or none when the address is no account of the host.
  std::optional<std::string> browserSession(const httplib::Request& req, const std::string& email);

  // The e-mail of the session that the request's cookie names on its own host, if any.
  std::optional<std::string> sessionEmail(const httplib::Request& req) const;

  static constexpr const char* kStartPath = "/api/mobile/v1/auth/start";
  static constexpr const char* kRedeemPath = "/api/mobile/v1/auth/desktop-session";
  static constexpr const char* kCookieName = "holmvik_session";

 private:
  struct PendingCode {
    std::string challenge;
    std::string deviceID;
    std::string host;
    std::string email;
    std::chrono::steady_clock::time_point expires;
  };
  struct Session {
    std::string host;
    std::string email;
  };

  void startPage(const httplib::Request& req, httplib::Response& res);
  void submitForm(const httplib::Request& req, httplib::Response& res);
  void redeem(const httplib::Request& req, httplib::Response& res);
  void approve(const std::string& host, const std::string& challenge, const std::string& deviceID,
               std::string email, httplib::Response& res);
  void handOver(httplib::Response& res, const std::string& item, const std::string& value) const;

  Options options_;
  mutable std::mutex mutex_;
  std::map<std::string, PendingCode> codes_;  // by code
  std::map<std::string, Session> sessions_;   // by session cookie value
};

// The host of a request's Host header, lower case, without the port.
std::string requestHost(const httplib::Request& req);
// The port of a request's Host header, or empty.
std::string requestPort(const httplib::Request& req);

}  // namespace holmvik::sim
