/*
 * Moves through a rising table of zoom factors and keeps one factor per host in the shared state,
 * where actual size is stored as no entry.
 */
#include "MacCore/PageZoom.h"

#include <cmath>

namespace holmvik {
namespace {

// Factors are stored as decimal numbers; this absorbs their rounding.
constexpr double kSlack = 1e-6;

bool inRange(double zoom) {
  return std::isfinite(zoom) && zoom >= PageZoom::steps.front() - kSlack &&
         zoom <= PageZoom::steps.back() + kSlack;
}

}  // namespace

double PageZoom::larger(double current) {
  for (double step : steps) {
    // Without the slack, a factor a rounding error below a step would get that same step as its
    // next one.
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
  const auto zoom = state_->pageZoom(host);
  // A stored factor outside the table's range counts as none.
  if (!zoom || !inRange(*zoom)) return actualSize;
  return *zoom;
}

void PageZoom::remember(const std::string& host, double zoom) {
  if (!inRange(zoom) || std::abs(zoom - actualSize) < kSlack) {
    state_->setPageZoom(host, std::nullopt);
    return;
  }
  state_->setPageZoom(host, zoom);
}

bool PageZoom::forgetAll() {
  return state_->forgetPageZooms();
}

}  // namespace holmvik
