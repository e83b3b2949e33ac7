#pragma once

// Helpers for the death tests of thread rules: each module's table of entry points called from the wrong
// thread, and the message each must stop with.

#include <functional>
#include <initializer_list>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Precondition.h"

namespace testsupport {

// Runs `call` on a thread of its own and waits for it.
inline void offTheMainThread(const std::function<void()>& call) {
  std::thread other(call);
  other.join();
}

// One call made from the wrong thread, and the pattern of the message it stops the process with.
struct WrongThreadCall {
  const char* message;
  std::function<void()> call;
};

// Expects every call to stop the process with its message. Skips the test in builds without the checks.
inline void expectEachStops(std::initializer_list<WrongThreadCall> calls) {
  if (!dispatch::kThreadChecks) GTEST_SKIP() << "thread checks are compiled out of this build";
  for (const auto& c : calls) {
    SCOPED_TRACE(c.message);
    EXPECT_DEATH(c.call(), c.message);
  }
}

}  // namespace testsupport
