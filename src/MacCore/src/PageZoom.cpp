#include "MacCore/PageZoom.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace holmvik {
namespace {

// Stored factors are decimal texts; this absorbs their rounding.
constexpr double kSlack = 1e-6;

bool inRange(double zoom) {
  return std::isfinite(zoom) && zoom >= PageZoom::steps.front() - kSlack &&
         zoom <= PageZoom::steps.back() + kSlack;
}

}  // namespace

double PageZoom::larger(double current) {
  for (double step : steps) {
    if (step > current + kSlack) return step;
  }
  return steps.back();
}

double PageZoom::smaller(double current) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (*it < current - kSlack) return *it;
  }
  return steps.front();
}

double PageZoom::zoomFor(const std::string& host) const {
  const auto stored = defaults_->get(defaultsKey(host));
  const auto* text = stored ? std::get_if<std::string>(&*stored) : nullptr;
  if (!text) return actualSize;
  double zoom = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, zoom);
  if (error != std::errc() || at != end || !inRange(zoom)) return actualSize;
  return zoom;
}

void PageZoom::remember(const std::string& host, double zoom) {
  if (!inRange(zoom) || std::abs(zoom - actualSize) < kSlack) {
    defaults_->remove(defaultsKey(host));
    return;
  }
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, zoom);
  if (error != std::errc()) return;
  defaults_->set(defaultsKey(host), std::string(buffer, end));
}

}  // namespace holmvik
