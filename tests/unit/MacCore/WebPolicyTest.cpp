/*
 * Checks which addresses a WebPolicy counts as its own, what it decides for a navigation, and
 * which origins may capture devices. All three answers rest on comparing scheme, host and
 * effective port with the origin given at construction. Navigation adds the kind of frame and
 * whether a new window is wanted; capture takes an origin already split into parts, in which port
 * 0 means the scheme's default.
 */
#include <gtest/gtest.h>

#include "MacCore/WebPolicy.h"

using holmvik::WebPolicy;
using D = WebPolicy::Decision;

namespace {

// The tests share this one policy; it is const, so no test can change what another sees.
const WebPolicy kPolicy("https://acme.holmvik.com");

}  // namespace

TEST(WebPolicy, IsOwn) {
  const struct {
    const char* url;
    bool own;
  } cases[] = {
      {"https://acme.holmvik.com", true},
      {"https://acme.holmvik.com/any/path?q=1#f", true},
      {"https://ACME.Holmvik.com/", true},
      {"HTTPS://acme.holmvik.com/", true},
      {"https://acme.holmvik.com:443/", true},
      {"https://user:pw@acme.holmvik.com/", true},
      {"http://acme.holmvik.com/", false},
      {"http://acme.holmvik.com:443/", false},
      {"https://acme.holmvik.com:8443/", false},
      {"https://other.holmvik.com/", false},
      {"https://acme.holmvik.com.evil.com/", false},
      {"https://evil.com/acme.holmvik.com", false},
      {"https://acme%2Eholmvik.com/", false},
      {"https:/acme.holmvik.com/", false},
      {"/login", false},
      {"mailto:someone@acme.holmvik.com", false},
      {"", false},
  };
  // Case of scheme and host does not matter, and user information before the host is ignored. Port
  // 443 does not make an http address own, because the scheme must match too. The host is compared
  // undecoded, so acme%2Eholmvik.com is foreign.
  for (const auto& c : cases) EXPECT_EQ(kPolicy.isOwn(c.url), c.own) << c.url;

  // The origin's own default port counts as well.
  EXPECT_TRUE(WebPolicy("https://acme.holmvik.com:443").isOwn("https://acme.holmvik.com/"));
  EXPECT_TRUE(WebPolicy("https://h:8443").isOwn("https://H:8443/x"));
  // The address has no port, so it counts as 443 and misses the origin's 8443.
  EXPECT_FALSE(WebPolicy("https://h:8443").isOwn("https://h/x"));
  // A policy built from text that is no origin owns nothing, rather than matching everything.
  EXPECT_FALSE(WebPolicy("not an origin").isOwn("https://h/x"));
}

// The sign-in paths match on the decoded path and at segment borders: /login/google and /%6Cogin
// count, /loginx and /x/login do not. Case matters in the path, unlike in the host. Own host alone
// is not enough, as the ftp address shows: it is ignored like other unlisted schemes.
TEST(WebPolicy, Decide) {
  struct Case {
    const char* url;
    // Expected for (mainFrame, newWindow) = (F,F), (T,F), (F,T), (T,T).
    D decisions[4];
  };
  const Case cases[] = {
      {"about:blank", {D::allow, D::allow, D::ignore, D::ignore}},
      {"blob:https://acme.holmvik.com/1234", {D::allow, D::allow, D::ignore, D::ignore}},
      {"data:text/html,hi", {D::allow, D::allow, D::ignore, D::ignore}},
      {"ABOUT:srcdoc", {D::allow, D::allow, D::ignore, D::ignore}},
      {"mailto:a@b.com", {D::openInBrowser, D::openInBrowser, D::openInBrowser, D::openInBrowser}},
      {"MAILTO:A@B.COM", {D::openInBrowser, D::openInBrowser, D::openInBrowser, D::openInBrowser}},
      {"tel:+4912345", {D::openInBrowser, D::openInBrowser, D::openInBrowser, D::openInBrowser}},
      {"sms:+4912345", {D::openInBrowser, D::openInBrowser, D::openInBrowser, D::openInBrowser}},
      {"facetime:a@b.com",
       {D::openInBrowser, D::openInBrowser, D::openInBrowser, D::openInBrowser}},
      // Foreign pages leave the app; foreign frames load in place.
      {"https://www.google.com/", {D::allow, D::openInBrowser, D::openInBrowser, D::openInBrowser}},
      {"http://acme.holmvik.com/",
       {D::allow, D::openInBrowser, D::openInBrowser, D::openInBrowser}},
      {"https://acme.holmvik.com:8443/login",
       {D::allow, D::openInBrowser, D::openInBrowser, D::openInBrowser}},
      // Own pages: only the main frame counts.
      {"https://acme.holmvik.com", {D::allow, D::allow, D::allow, D::allow}},
      {"https://acme.holmvik.com/", {D::allow, D::allow, D::allow, D::allow}},
      {"https://acme.holmvik.com/chat", {D::allow, D::allow, D::allow, D::allow}},
      {"https://acme.holmvik.com/login", {D::allow, D::signIn, D::allow, D::signIn}},
      {"https://ACME.holmvik.com/login/", {D::allow, D::signIn, D::allow, D::signIn}},
      {"https://acme.holmvik.com/login/google?x=1", {D::allow, D::signIn, D::allow, D::signIn}},
      {"https://acme.holmvik.com/%6Cogin", {D::allow, D::signIn, D::allow, D::signIn}},
      {"https://acme.holmvik.com/api/auth/sign-in", {D::allow, D::signIn, D::allow, D::signIn}},
      {"https://acme.holmvik.com/api/auth/sign-in/callback",
       {D::allow, D::signIn, D::allow, D::signIn}},
      {"https://acme.holmvik.com/loginx", {D::allow, D::allow, D::allow, D::allow}},
      {"https://acme.holmvik.com/Login", {D::allow, D::allow, D::allow, D::allow}},
      {"https://acme.holmvik.com/LOGIN", {D::allow, D::allow, D::allow, D::allow}},
      {"https://acme.holmvik.com/api/auth/sign-inx", {D::allow, D::allow, D::allow, D::allow}},
      {"https://acme.holmvik.com/x/login", {D::allow, D::allow, D::allow, D::allow}},
      {"https://acme.holmvik.com/chat?next=/login", {D::allow, D::allow, D::allow, D::allow}},
      // Everything else is neither loaded nor handed on.
      {"file:///etc/passwd", {D::ignore, D::ignore, D::ignore, D::ignore}},
      {"ftp://acme.holmvik.com/", {D::ignore, D::ignore, D::ignore, D::ignore}},
      {"javascript:alert(1)", {D::ignore, D::ignore, D::ignore, D::ignore}},
      {"com.example.app://open", {D::ignore, D::ignore, D::ignore, D::ignore}},
      {"/relative/path", {D::ignore, D::ignore, D::ignore, D::ignore}},
      {"", {D::ignore, D::ignore, D::ignore, D::ignore}},
  };
  for (const auto& c : cases) {
    // Bit 0 is the main frame and bit 1 the new window, which gives the column order of the table.
    // For /login, flags 3 expects signIn and flags 2, a new window asked for by a sub frame,
    // expects allow.
    for (int flags = 0; flags < 4; ++flags) {
      const bool mainFrame = flags & 1;
      const bool newWindow = flags & 2;
      EXPECT_EQ(
          kPolicy.decide(c.url, mainFrame ? WebPolicy::Frame::main : WebPolicy::Frame::sub,
                         newWindow ? WebPolicy::Opening::newWindow : WebPolicy::Opening::inPlace),
          c.decisions[flags])
          << c.url << " mainFrame=" << mainFrame << " newWindow=" << newWindow;
    }
  }
}

TEST(WebPolicy, MayCapture) {
  // An empty host or scheme is a valid input here and must be refused, not treated as a match.
  const struct {
    WebPolicy::Origin requester;
    bool allowed;
  } cases[] = {
      {{"https", "acme.holmvik.com", 0}, true},
      {{"https", "acme.holmvik.com", 443}, true},
      {{"HTTPS", "Acme.Holmvik.COM", 0}, true},
      {{"http", "acme.holmvik.com", 0}, false},
      {{"http", "acme.holmvik.com", 443}, false},
      {{"https", "acme.holmvik.com", 8443}, false},
      {{"https", "evil.com", 0}, false},
      {{"https", "", 0}, false},
      {{"", "", 0}, false},
  };
  using Capture = WebPolicy::Capture;
  // Every kind of device goes by the origin alone.
  for (const Capture what :
       {Capture::camera, Capture::microphone, Capture::cameraAndMicrophone, Capture::screen}) {
    // Without this trace a failure would show the origin but not which kind of device was asked
    // for.
    SCOPED_TRACE(static_cast<int>(what));
    for (const auto& c : cases) {
      EXPECT_EQ(kPolicy.mayCapture(c.requester, what), c.allowed)
          << c.requester.scheme << "://" << c.requester.host << ":" << c.requester.port;
    }
  }
  // Despite its short name, this holds the combined camera and microphone kind.
  constexpr auto camera = Capture::cameraAndMicrophone;
  // Plain http may capture as well when the policy's own origin is http; what counts is the match,
  // not the scheme.
  const WebPolicy local("http://acme.holmvik.localhost:8080");
  EXPECT_TRUE(local.mayCapture({"http", "acme.holmvik.localhost", 8080}, camera));
  // Port 0 means 80 for http, which is not the 8080 of this origin.
  EXPECT_FALSE(local.mayCapture({"http", "acme.holmvik.localhost", 0}, camera));
  EXPECT_TRUE(WebPolicy("http://h").mayCapture({"http", "h", 0}, camera));
  EXPECT_TRUE(WebPolicy("http://h").mayCapture({"http", "h", 80}, camera));
}

// Both sides are built separately, so equality has to come from the origin's value and not from
// the object's identity.
TEST(WebPolicy, EqualityFollowsTheOrigin) {
  EXPECT_EQ(WebPolicy("https://a.holmvik.com"), WebPolicy("https://a.holmvik.com"));
  EXPECT_NE(WebPolicy("https://a.holmvik.com"), WebPolicy("https://b.holmvik.com"));
}
