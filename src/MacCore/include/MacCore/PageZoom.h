#pragma once

#include <array>
#include <memory>
#include <string>

#include "MacCore/LocalState.h"

namespace holmvik {

// Page zoom factors, stepped the way browsers step them, and the factor each
// company's workspace was last left at, kept in the app's local state under
// the company's host.
class PageZoom {
 public:
  static constexpr double actualSize = 1.0;
  static constexpr std::array<double, 13> steps = {0.3,  0.5, 0.67, 0.8, 0.9, 1.0, 1.1,
                                                   1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

  // The next step up or down from `current`; the ends stay where they are.
  static double larger(double current);
  static double smaller(double current);

  explicit PageZoom(std::shared_ptr<LocalState> state) : state_(std::move(state)) {}

  // The remembered factor, or actual size when there is none or it does not
  // read as a factor within the steps' range.
  double zoomFor(const std::string& host) const;
  // Actual size is remembered by forgetting the entry.
  void remember(const std::string& host, double zoom);
  // Every company's factor; false when that could not be written.
  bool forgetAll();

 private:
  std::shared_ptr<LocalState> state_;
};

}  // namespace holmvik
