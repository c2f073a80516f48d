#pragma once

// Whether this engine was built with peer connections. Debian's WebKitGTK is
// built without WebRTC: pages get camera and microphone, but RTCPeerConnection
// does not exist, so no call reaches anyone. The engine is the same for every
// view, so the answer is found once per run, from the first page a view shows,
// asked in the app's own script world where the page cannot change what it sees.

#include <webkit/webkit.h>

#include "Platform/Completion.h"
#include "Platform/Dispatcher.h"
#include "Platform/WebView.h"

namespace holmvik::gtk::peerconnections {

// Asks the page `view` has just shown, unless the answer is known or being
// found out. Main thread.
void probe(WebKitWebView* view);

// Answers `done` once the answer is known: from a task of `dispatcher` when
// it is known already. Main thread.
void whenKnown(platform::Dispatcher& dispatcher,
               platform::Completion<void(platform::PeerConnections)> done);

}  // namespace holmvik::gtk::peerconnections
