/*
 * Grants at most limit_ takes at a time: a granted take counts up and gives its place back after
 * window_, while a refused one leaves no trace.
 */
#include "HolmvikMac/BrowserOpenLimit.h"

namespace holmvik {

BrowserOpenLimit::BrowserOpenLimit(platform::Dispatcher& dispatcher, std::size_t limit,
                                   std::chrono::milliseconds window)
    : dispatcher_(dispatcher), limit_(limit), window_(window) {}

bool BrowserOpenLimit::take() {
  if (*recent_ >= limit_) return false;
  ++*recent_;
  dispatcher_.after(window_, [weak = std::weak_ptr<std::size_t>(recent_)] {
    if (const auto recent = weak.lock()) --*recent;
  });
  return true;
}

}  // namespace holmvik
