/*
 * Sorts web addresses and capture requests against one configured origin. For a navigation, decide
 * looks at the scheme first, then asks isOwn whether the address shares the origin's scheme, host
 * and port, and only for an own address in the main frame checks the path for sign-in. For a
 * capture request, mayCapture makes the same three-part comparison from the requester's separate
 * fields.
 */
#include "MacCore/WebPolicy.h"

#include <optional>

#include "MacCore/Unicode.h"
#include "MacCore/Url.h"

namespace holmvik {
namespace {

std::optional<std::string> lowerHost(const Url& url) {
  if (!url.host()) return std::nullopt;
  return unicode::lowercase(*url.host());
}

// A listed path matches itself and whatever lies below it, but only at a segment border: an entry
// "/a" would match "/a/b" and not "/ab".
bool isSignInPath(std::string_view path) {
  for (const std::string_view p : WebPolicy::signInPaths) {
    if (path == p) return true;
    if (path.size() > p.size() && path.substr(0, p.size()) == p && path[p.size()] == '/') {
      return true;
    }
  }
  return false;
}

}  // namespace

WebPolicy::WebPolicy(std::string origin) : origin_(std::move(origin)) {}

bool WebPolicy::isOwn(std::string_view text) const {
  const auto url = Url::parse(text);
  if (!url || !url->host()) return false;
  const auto own = Url::parse(origin_);
  if (!own || url->scheme() != own->scheme()) return false;
  const auto ownHost = lowerHost(*own);
  if (!ownHost || lowerHost(*url) != ownHost) return false;
  return url->effectivePort() == own->effectivePort();
}

WebPolicy::Decision WebPolicy::decide(std::string_view text, Frame frame, Opening opening) const {
  const bool mainFrame = frame == Frame::main;
  const bool newWindow = opening == Opening::newWindow;
  const auto url = Url::parse(text);
  const std::string scheme = url ? url->scheme() : std::string();
  if (scheme == "about" || scheme == "blob" || scheme == "data") {
    return newWindow ? Decision::ignore : Decision::allow;
  }
  if (scheme == "mailto" || scheme == "tel" || scheme == "sms" || scheme == "facetime") {
    return Decision::openInBrowser;
  }
  if (scheme == "http" || scheme == "https") {
    // A foreign page may load inside a subframe; in the main frame or a new window it goes to the
    // browser.
    if (!isOwn(text)) return mainFrame || newWindow ? Decision::openInBrowser : Decision::allow;
    if (!mainFrame) return Decision::allow;
    return isSignInPath(url->decodedPath()) ? Decision::signIn : Decision::allow;
  }
  // Text that Url::parse refuses has an empty scheme and ends here, like any scheme not named
  // above.
  return Decision::ignore;
}

bool WebPolicy::mayCapture(const Origin& requester, Capture) const {
  const auto own = Url::parse(origin_);
  const std::string ownScheme = own ? own->scheme() : std::string();
  const std::string ownHost = own ? lowerHost(*own).value_or("") : std::string();
  const int ownPort = own ? own->effectivePort() : 443;

  const std::string scheme = unicode::lowercase(requester.scheme);
  // Port 0 stands for the scheme's default, so http with 0 compares as 80.
  const int port = requester.port != 0 ? requester.port : (scheme == "http" ? 80 : 443);
  return scheme == ownScheme && unicode::lowercase(requester.host) == ownHost && port == ownPort;
}

}  // namespace holmvik
