// Camera and microphone requests, matched to the origin that asked.

#include <algorithm>
#include <utility>

#include "web/WebView.h"

namespace holmvik::gtk {
namespace {

using Clock = shell::WebFrameTracker::Clock;

}  // namespace

platform::SecurityOrigin WebView::originFromText(const std::string& text) {
  platform::SecurityOrigin origin;
  GUriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) return origin;  // an opaque origin ("null") has no scheme, host or port
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  origin.scheme = scheme ? scheme : "";
  origin.host = host ? host : "";
  origin.port = std::max(g_uri_get_port(uri.get()), 0);
  return origin;
}

gboolean WebView::onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    // The page's notifications go through the app's page script instead.
    webkit_permission_request_deny(request);
    return TRUE;
  }
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;  // the engine denies

  // No question of the engine's own is ever shown: "prompt" counts as deny,
  // and so does a completion dropped unanswered.
  constexpr auto ifDropped = platform::PermissionDecision::deny;
  platform::Completion<void(platform::PermissionDecision)> done(
      [held = retain(request)](platform::PermissionDecision decision) {
        if (decision == platform::PermissionDecision::grant) {
          webkit_permission_request_allow(held.get());
        } else {
          webkit_permission_request_deny(held.get());
        }
      },
      ifDropped);
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const bool audio = webkit_user_media_permission_is_for_audio_device(media);
  const bool video = webkit_user_media_permission_is_for_video_device(media);
  const bool screen = webkit_user_media_permission_is_for_display_device(media);
  std::string devices = screen           ? "display"
                        : audio && video ? "audio+video"
                        : audio          ? "audio"
                        : video          ? "video"
                                         : "";
  const auto type = screen           ? platform::MediaCaptureType::screen
                    : audio && video ? platform::MediaCaptureType::cameraAndMicrophone
                    : audio          ? platform::MediaCaptureType::microphone
                                     : platform::MediaCaptureType::camera;
  shell::WebFrameTracker::CaptureRequester requester;
  auto match = tracker_.takeCapture(Clock::now(), devices, requester);
  auto delegate = delegate_.lock();
  // Without a report the asking frame is unknown, and with reports for these
  // devices that disagree it is unclear: neither is granted.
  if (match != shell::WebFrameTracker::CaptureMatch::found || !delegate) return TRUE;
  platform::FrameInfo frame{requester.mainFrame, requester.url};
  delegate->requestMediaCapturePermission(originFromText(requester.origin), frame, type,
                                          std::move(done));
  return TRUE;
}

}  // namespace holmvik::gtk
