#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Dispatch.h"

namespace testsupport {

// Generous deadline for outcomes that arrive through queues: the suite never sleeps to wait for them.
inline constexpr double kDeadlineSeconds = 10.0;

// Pumps the main loop on the calling (main) thread until the predicate holds; fails the test on time-out.
inline bool pumpUntil(const std::function<bool()>& predicate, double timeoutSeconds = kDeadlineSeconds) {
  bool held = dispatch::MainLoop::runUntil(predicate, timeoutSeconds);
  EXPECT_TRUE(held) << "condition not reached within " << timeoutSeconds << " s";
  return held;
}

}  // namespace testsupport
