#pragma once

#include <array>
#include <string>
#include <string_view>

namespace holmvik {

// Navigation, new-window and media-capture decisions for the workspace origin.
class WebPolicy {
 public:
  enum class Decision { allow, openInBrowser, signIn, ignore };
  struct Origin {
    std::string scheme;
    std::string host;
    int port = 0;  // 0: the scheme's default
  };
  static constexpr std::array<std::string_view, 2> signInPaths{"/login", "/api/auth/sign-in"};

  explicit WebPolicy(std::string origin);

  const std::string& origin() const { return origin_; }
  bool isOwn(std::string_view url) const;
  // Which frame a navigation loads into, and whether it opens a new window.
  enum class Frame { main, sub };
  enum class Opening { inPlace, newWindow };
  Decision decide(std::string_view url, Frame frame, Opening opening) const;
  // What a page asks to capture. Each is granted by the same rule today (the
  // workspace's own origin); the kind is here so that a rule can differ.
  enum class Capture { camera, microphone, cameraAndMicrophone, screen };
  bool mayCapture(const Origin& requester, Capture what) const;

  friend bool operator==(const WebPolicy&, const WebPolicy&) = default;

 private:
  std::string origin_;
};

}  // namespace holmvik
