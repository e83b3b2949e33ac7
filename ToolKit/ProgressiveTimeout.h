#pragma once

// A time-out that grows with every use, for retrying work with a back-off.

namespace toolkit {

// Hands out a time-out (seconds) that starts at `minimum` and, after each read, becomes the smaller of
// `maximum` and `multiplier` × current + `constant`; `reset()` starts again from `minimum`. It takes no
// lock: one thread uses it at a time.
class ProgressiveTimeout {
 public:
  // `maximum` less than `minimum` is a programming error and stops the process.
  ProgressiveTimeout(double minimum, double maximum, double multiplier, double constant);

  // The current time-out; every read advances it.
  double timeout();
  // Starts again from `minimum`.
  void reset() { timeout_ = minimum_; }

  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }

 private:
  double minimum_;
  double maximum_;
  double multiplier_;
  double constant_;
  double timeout_;  // the next value to hand out
};

}  // namespace toolkit
