/*
 * Each read returns the stored value and then advances it, so the first read gives the minimum.
 */
#include "ToolKit/ProgressiveTimeout.h"

#include <algorithm>

#include "Platform/Foundation/FatalError.h"

namespace toolkit {

ProgressiveTimeout::ProgressiveTimeout(double minimum, double maximum, double multiplier, double constant)
    : minimum_(minimum), maximum_(maximum), multiplier_(multiplier), constant_(constant), timeout_(minimum) {
  if (maximum < minimum) foundation::fatalError("ProgressiveTimeout: maximum must not be less than minimum");
}

double ProgressiveTimeout::timeout() {
  const double current = timeout_;
  // With minimum 1, maximum 10, multiplier 2 and constant 1, reads give 1, 3, 7, 10, 10.
  timeout_ = std::min(maximum_, multiplier_ * current + constant_);
  return current;
}

}  // namespace toolkit
