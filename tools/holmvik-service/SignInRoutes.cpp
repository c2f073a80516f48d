/*
 * Serves a browser sign-in that ends in the desktop app with a one-time code, proven by a SHA-256
 * challenge. A valid start request leads through the form, or straight on with auto-approval, to
 * approve(), which stores a pending code and hands it over in a callback link. redeem() takes that
 * code out again, checks it against the request and swaps it for a session cookie, which
 * sessionEmail() later resolves. Pending codes and sessions live in memory and share mutex_, which
 * is held for work on the maps, not while hashing, drawing random bytes or writing an answer.
 */
#include "SignInRoutes.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "MacCore/Ascii.h"

namespace holmvik::sim {
namespace {

// Unpadded, URL-safe base64. Three bytes give four characters, a rest of one byte gives two and a
// rest of two gives three. For 32 bytes the reserve works out as (32 * 4 + 2) / 3 = 43, the length
// that the challenge checks below expect.
std::string base64url(const unsigned char* data, std::size_t size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((size * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // A single last byte fills the top 8 of 24 bits, so two characters carry it and the low four
  // bits of the second are zero: 0xFF becomes "_w".
  if (size - i == 1) {
    const unsigned v = data[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (size - i == 2) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

// 32 bytes of the secure random source as base64url. Throws when the source fails:
// the caller answers 500 rather than hand out a guessable value.
std::string randomToken() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("random source failed");
  }
  return base64url(bytes.data(), bytes.size());
}

// The S256 transform of PKCE: a 32-byte digest as 43 characters. When hashing fails the result is
// empty, which cannot equal a stored challenge of 43 characters, so redeem() refuses the code.
std::string s256(const std::string& verifier) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
      1) {
    return {};
  }
  return base64url(digest.data(), length);
}

// The size check must come first, because CRYPTO_memcmp reads a.size() bytes from both strings. It
// looks at every byte instead of stopping at the first difference, so the time taken does not tell
// how much of a guess was right.
bool equalConstantTime(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// True for an empty string as well, so callers check the length themselves. Taking the character
// as unsigned char keeps std::isalnum defined for bytes above 127.
bool isBase64url(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// A missing field and an empty one both come back as an empty string; submitForm() treats the two
// alike.
std::string formParam(const httplib::Params& params, const std::string& name) {
  const auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

void answerJson(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json");
}

// The title is escaped here but the body goes in as it is, because it holds markup. Callers must
// pass anything taken from a request through htmlEscaped() before putting it into the body.
void answerPage(httplib::Response& res, int status, const std::string& title,
                const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)" + htmlEscaped(title) +
                      R"(</title>
<style>
  body { font: 15px/1.45 system-ui, sans-serif; background: #f3f4f7; color: #1d2330;
         display: flex; justify-content: center; padding-top: 10vh; margin: 0; }
  main { background: #fff; border-radius: 12px; box-shadow: 0 2px 12px #0002;
         padding: 28px 32px; width: 340px; }
  h1 { font-size: 20px; margin: 0 0 6px; }
  p.note { color: #5b6475; margin: 0 0 18px; }
  label { display: block; font-weight: 600; margin-bottom: 4px; }
  input[type=email] { box-sizing: border-box; width: 100%; padding: 8px 10px; font: inherit;
                      border: 1px solid #c5cad5; border-radius: 6px; margin-bottom: 16px; }
  button { display: block; width: 100%; padding: 9px; margin-top: 8px; font: inherit;
           border-radius: 6px; border: 1px solid #c5cad5; background: #fff; cursor: pointer; }
  button.primary { background: #1a73e8; border-color: #1a73e8; color: #fff; font-weight: 600; }
  .error { color: #b3261e; }
</style></head>
<body><main>
)" + body + "\n</main></body></html>\n",
                  "text/html; charset=utf-8");
}

// Walks the "name=value" pairs between semicolons and returns the first whose name matches, or an
// empty string. In "a=1; holmvik_session=abc" the second pair loses its leading space, its '=' is
// at 15, and "abc" is returned.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string pair = header.substr(pos, end - pos);
    const auto first = pair.find_first_not_of(' ');
    pair = first == std::string::npos ? std::string() : pair.substr(first);
    const auto eq = pair.find('=');
    // Comparing the whole part before '=' makes the match exact: neither a longer name nor a
    // prefix of it passes. Only the first '=' splits, so a value may contain more of them.
    if (eq != std::string::npos && pair.compare(0, eq, name) == 0) return pair.substr(eq + 1);
    pos = end + 1;
  }
  return {};
}

}  // namespace

// Codes and sessions are stored and compared with this form of the host, so
// "Widgets.localhost:8443" and "widgets.localhost" count as the same. A bracketed IPv6 address
// keeps its brackets, "[::1]:8443" giving "[::1]", since its inner colons do not start a port.
std::string requestHost(const httplib::Request& req) {
  std::string host = req.get_header_value("Host");
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    host = close == std::string::npos ? host : host.substr(0, close + 1);
  } else if (const auto colon = host.find(':'); colon != std::string::npos) {
    host.resize(colon);
  }
  return asciiLowercase(host);
}

std::string requestPort(const httplib::Request& req) {
  const std::string host = req.get_header_value("Host");
  const auto close = host.rfind(']');
  const auto colon = host.rfind(':');
  // In "[::1]" the last colon is at 2 and the bracket at 4, so that colon belongs to the address
  // and there is no port.
  if (colon == std::string::npos || (close != std::string::npos && colon < close)) return {};
  const std::string port = host.substr(colon + 1);
  const bool digits =
      !port.empty() && port.size() <= 5 &&
      std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  return digits ? port : std::string();
}

SignInRoutes::SignInRoutes(Options options) : options_(std::move(options)) {}

// Both method and path must match exactly; another method on a sign-in path returns false and is
// left to the caller.
bool SignInRoutes::handle(const httplib::Request& req, httplib::Response& res) {
  try {
    if (req.path == kStartPath && req.method == "GET") {
      startPage(req, res);
      return true;
    }
    if (req.path == kStartPath && req.method == "POST") {
      submitForm(req, res);
      return true;
    }
    if (req.path == kRedeemPath && req.method == "POST") {
      redeem(req, res);
      return true;
    }
  } catch (const std::exception&) {
    // Reached, for example, when randomToken() throws. The answer names no cause.
    answerJson(res, 500, {{"reason", "failed"}});
    return true;
  }
  return false;
}

// Checks the whole link before anything is shown or approved. The challenge must be 43 base64url
// characters, the length of an unpadded SHA-256 digest; any other length could never match in
// redeem().
void SignInRoutes::startPage(const httplib::Request& req, httplib::Response& res) {
  const std::string challenge = req.get_param_value("code_challenge");
  const std::string deviceID = req.get_param_value("device_id");
  const bool valid = req.get_param_value("client") == "desktop" &&
                     req.get_param_value("code_challenge_method") == "S256" &&
                     challenge.size() == 43 && isBase64url(challenge) && !deviceID.empty() &&
                     deviceID.size() <= 100;
  if (!valid) {
    answerPage(res, 400, "Sign-in link not valid",
               "<h1>This sign-in link is not valid</h1>\n"
               "<p class=\"note\">Start the sign-in again from the Holmvik app.</p>");
    return;
  }
  // Auto-approval skips the form but not the checks above, and it issues the code through the same
  // approve() as the form does.
  if (!options_.autoApproveEmail.empty()) {
    return approve(requestHost(req), challenge, deviceID, options_.autoApproveEmail, res);
  }
  // The device name is only shown on the page. It is optional and plays no part in binding the
  // code.
  std::string deviceNote;
  if (const std::string device = req.get_param_value("device_name"); !device.empty()) {
    deviceNote = "<p class=\"note\" id=\"device\">Signing in on " + htmlEscaped(device) + "</p>\n";
  }
  // Nothing is stored between this page and its submission: the hidden fields carry the challenge
  // and device id through the browser. The formnovalidate on Cancel lets it submit even with a
  // half-typed address in the field.
  answerPage(res, 200, "Sign in with Google",
             "<h1>Sign in with Google</h1>\n"
             "<p class=\"note\">Demo sign-in of " +
                 htmlEscaped(requestHost(req)) + "</p>\n" + deviceNote +
                 "<form method=\"post\" action=\"" + kStartPath +
                 "\">\n"
                 "<input type=\"hidden\" name=\"code_challenge\" value=\"" +
                 htmlEscaped(challenge) +
                 "\">\n"
                 "<input type=\"hidden\" name=\"device_id\" value=\"" +
                 htmlEscaped(deviceID) +
                 "\">\n"
                 "<label for=\"email\">E-mail</label>\n"
                 "<input type=\"email\" id=\"email\" name=\"email\" autocomplete=\"email\" "
                 "placeholder=\"you@company.example\">\n"
                 "<button class=\"primary\" type=\"submit\" name=\"action\" "
                 "value=\"signin\">Sign in</button>\n"
                 "<button type=\"submit\" name=\"action\" value=\"shared_mailbox\">"
                 "Use a shared mailbox</button>\n"
                 "<button type=\"submit\" name=\"action\" value=\"cancel\" formnovalidate>"
                 "Cancel</button>\n"
                 "</form>");
}

void SignInRoutes::handOver(httplib::Response& res, const std::string& item,
                            const std::string& value) const {
  // Codes and reasons are base64url or plain words: nothing to escape in the query.
  // A redirect straight to the app's scheme would leave the form in the tab; this
  // page moves on to the app and says what is left to do.
  const std::string callback = options_.callbackScheme + "://auth-done?" + item + "=" + value;
  const bool signedIn = item == "code";
  answerPage(res, 200, signedIn ? "Signed in" : "Back to Holmvik",
             "<meta http-equiv=\"refresh\" content=\"0;url=" + htmlEscaped(callback) + "\">\n" +
                 (signedIn ? "<h1 id=\"done\">You are signed in</h1>\n"
                           : "<h1 id=\"done\">Back to the Holmvik app</h1>\n") +
                 "<p class=\"note\">Your browser hands the sign-in over to the Holmvik app. "
                 "You can close this tab.</p>\n"
                 "<p class=\"note\">Nothing happened? <a id=\"callback\" href=\"" +
                 htmlEscaped(callback) + "\">Open the Holmvik app</a>.</p>");
  // With auto-approval this page's own address has the challenge and device id in its query; the
  // header keeps the browser from sending that address on as a referrer.
  res.set_header("Referrer-Policy", "no-referrer");
}

void SignInRoutes::submitForm(const httplib::Request& req, httplib::Response& res) {
  httplib::Params form;
  // This parser is in httplib's detail namespace, not its public interface, so an update of the
  // library may change it.
  httplib::detail::parse_query_text(req.body, form);
  const std::string action = formParam(form, "action");
  // These two choices need none of the other fields, so they are answered before the fields are
  // checked.
  if (action == "cancel") return handOver(res, "error", "cancelled");
  if (action == "shared_mailbox") return handOver(res, "error", "shared_mailbox");

  const std::string challenge = formParam(form, "code_challenge");
  const std::string deviceID = formParam(form, "device_id");
  std::string email = formParam(form, "email");
  // The hidden fields come back from the browser and may differ from what startPage() wrote, so
  // its limits are applied again.
  if (action != "signin" || challenge.size() != 43 || !isBase64url(challenge) || deviceID.empty() ||
      deviceID.size() > 100) {
    return handOver(res, "error", "failed");
  }
  const auto at = email.find('@');
  // Only a rough shape check: "@b" fails with at == 0 and "a@" with at + 1 == size. The answer
  // stays in the browser and issues no code, so the user can go back and correct the address.
  if (email.size() > 254 || at == std::string::npos || at == 0 || at + 1 == email.size()) {
    answerPage(res, 200, "Sign in with Google",
               "<h1>Sign in with Google</h1>\n"
               "<p class=\"error\">Enter the e-mail address of your account.</p>\n"
               "<p class=\"note\">Go back and try again.</p>");
    return;
  }
  approve(requestHost(req), challenge, deviceID, std::move(email), res);
}

void SignInRoutes::approve(const std::string& host, const std::string& challenge,
                           const std::string& deviceID, std::string email, httplib::Response& res) {
  // Without an accountBelongs function every address is accepted.
  if (options_.accountBelongs && !options_.accountBelongs(host, email)) {
    return handOver(res, "error", "wrong_account");
  }

  // Drawn before the lock is taken, so a failing random source throws while codes_ is still
  // untouched.
  const std::string code = randomToken();
  {
    const std::lock_guard lock(mutex_);
    // Old codes are swept only when a new one is issued, not by a timer. With a lifetime of 120
    // seconds, a code becomes due for removal 720 seconds after its issue.
    const auto now = std::chrono::steady_clock::now();
    // Codes stay a while past their expiry so that a late redeem reads "expired".
    std::erase_if(codes_, [now](const auto& entry) {
      return entry.second.expires + std::chrono::minutes(10) <= now;
    });
    // Makes room before the insert, so the map ends at no more than maxPendingCodes entries. The
    // entry closest to its expiry goes first, which is the oldest because all codes get the same
    // lifetime. The limit must be at least 1, since the loop needs an entry to erase.
    while (codes_.size() >= options_.maxPendingCodes) {
      codes_.erase(std::min_element(codes_.begin(), codes_.end(), [](const auto& a, const auto& b) {
        return a.second.expires < b.second.expires;
      }));
    }
    codes_[code] =
        PendingCode{challenge, deviceID, host, std::move(email), now + options_.codeLifetime};
  }
  handOver(res, "code", code);
}

void SignInRoutes::redeem(const httplib::Request& req, httplib::Response& res) {
  // With exceptions turned off, malformed JSON gives a discarded value that is not an object, so
  // every field below reads as missing and the answer is 400.
  const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
  const auto text = [&body](const char* key) -> std::optional<std::string> {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return std::nullopt;
    return body[key].get<std::string>();
  };
  const auto code = text("code");
  const auto verifier = text("code_verifier");
  const auto deviceID = text("device_id");
  if (!code || !verifier || !deviceID) return answerJson(res, 400, {{"reason", "failed"}});

  // Finding and erasing under one lock means that of two simultaneous redeems of a code only one
  // gets the entry. The checks then work on the moved-out copy without the lock.
  std::optional<PendingCode> pending;
  {
    const std::lock_guard lock(mutex_);
    if (const auto it = codes_.find(*code); it != codes_.end()) {
      pending = std::move(it->second);
      codes_.erase(it);  // one attempt per code, whatever its outcome
    }
  }
  // An unknown code, another host, another device and a wrong verifier all get the same answer, so
  // the client cannot tell which check failed.
  if (!pending || pending->host != requestHost(req) || pending->deviceID != *deviceID ||
      !equalConstantTime(s256(*verifier), pending->challenge)) {
    return answerJson(res, 401, {{"reason", "code_unknown"}});
  }
  // Checked after the proof, so only a client with the right verifier learns that a code expired.
  // At exactly the expiry time the code is already refused. The steady clock keeps changes to the
  // system time out of this.
  if (pending->expires <= std::chrono::steady_clock::now()) {
    return answerJson(res, 401, {{"reason", "expired"}});
  }

  // The code is already gone here: if the random source fails, the user has to sign in again.
  const std::string session = randomToken();
  {
    const std::lock_guard lock(mutex_);
    sessions_[session] = Session{pending->host, pending->email};
  }
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_header("Set-Cookie", std::string(kCookieName) + "=" + session +
                                   "; Path=/; Max-Age=2592000; Secure; HttpOnly; SameSite=Lax");
  res.set_content(nlohmann::json{{"ok", true}}.dump(), "application/json");
}

// Creates a session without a code or challenge and leaves setting the header to the caller. The
// address check matches submitForm() and the cookie attributes match redeem(), so change them
// together. Unlike the paths behind handle(), an exception from randomToken() reaches the caller.
std::optional<std::string> SignInRoutes::browserSession(const httplib::Request& req,
                                                        const std::string& email) {
  const std::string host = requestHost(req);
  const auto at = email.find('@');
  if (email.size() > 254 || at == std::string::npos || at == 0 || at + 1 == email.size()) {
    return std::nullopt;
  }
  if (options_.accountBelongs && !options_.accountBelongs(host, email)) return std::nullopt;
  const std::string session = randomToken();
  {
    const std::lock_guard lock(mutex_);
    sessions_[session] = Session{host, email};
  }
  return std::string(kCookieName) + "=" + session +
         "; Path=/; Max-Age=2592000; Secure; HttpOnly; SameSite=Lax";
}

std::optional<std::string> SignInRoutes::sessionEmail(const httplib::Request& req) const {
  const std::string value = cookieValue(req, kCookieName);
  if (value.empty()) return std::nullopt;
  const std::lock_guard lock(mutex_);
  const auto it = sessions_.find(value);
  // A session counts only on the host that created it; its cookie value sent to another host is
  // treated like an unknown one.
  if (it == sessions_.end() || it->second.host != requestHost(req)) return std::nullopt;
  return it->second.email;
}

}  // namespace holmvik::sim
