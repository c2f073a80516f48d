#include <utility>

#include "web/WebView.h"

namespace holmvik::gtk {

// The failure page says the network or the server is gone; once either may be
// back, one reload shows the workspace without the user pressing Try again.
// Only the failure page is reloaded, never a page the user is working in, and
// only once until something says the way is open again (a page that loads, the
// user's own load) or gone again (the network lost, the computer asleep), so a
// network that keeps changing cannot keep the view reloading.
void WebView::watchConnectivity() {
  std::weak_ptr<WebView> weak = weak_from_this();
  auto on = [weak](void (WebView::*member)()) {
    return [weak, member] {
      if (auto self = weak.lock()) ((*self).*member)();
    };
  };
  connectivity_ = std::make_unique<ConnectivityWatch>(
      ConnectivityWatch::Handlers{on(&WebView::heal), on(&WebView::rearmHealing),
                                  on(&WebView::rearmHealing), on(&WebView::heal)});
}

void WebView::failureShown(const char* failingUri) {
  failureShown_ = true;
  failurePagePending_ = true;
  failingUri_ = failingUri ? failingUri : "";
}

void WebView::committed() {
  if (std::exchange(failurePagePending_, false)) return;  // the page standing in for the failure
  failureShown_ = false;
  healArmed_ = true;
}

void WebView::rearmHealing() {
  ++healing_.events;
  healArmed_ = true;
}

bool WebView::failureSettled() const {
  return failureShown_ && !failurePagePending_ && !webkit_web_view_is_loading(view_.get()) &&
         url() == failingUri_;
}

WebView::HealingCount WebView::healingCount() const {
  HealingCount count = healing_;
  count.failureShown = failureSettled();
  return count;
}

void WebView::heal() {
  ++healing_.events;
  if (!healArmed_ || !failureSettled()) return;
  // Awake before the network is: its return comes as an event of its own.
  if (!ConnectivityWatch::networkAvailable()) return;
  healArmed_ = false;
  ++healing_.reloads;
  g_debug("reloading the failed page once: the network or the computer is back");
  reloadShown();
}

}  // namespace holmvik::gtk
