/*
 * Checks that a result exposes one side at a time, that converting its error to AnyError loses
 * nothing, and that the queue argument decides when a block runs. With no queue the block runs
 * inside the call; with the main queue it waits until the test pumps the main loop.
 */
#include "ToolKit/Result.h"

#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Dispatch.h"
#include "Tests/Support/MainLoopPump.h"
#include "ToolKit/OptionalQueue.h"

namespace {

using foundation::AnyError;
using foundation::NSError;
using toolkit::Result;

// An error derived from NSError, as the framework's own error types are.
class DerivedError : public foundation::ErrorBase<DerivedError, NSError> {
 public:
  // The conversion test reads this domain and code back to show that the same error came through.
  DerivedError() : ErrorBase("derived", 7) {}
};

TEST(ResultTest, AccessorsOfBothCases) {
  const auto success = Result<int, NSError>::success(4);
  const auto failure = Result<int, NSError>::failure(NSError("d", 3));
  EXPECT_TRUE(success.isSuccess());
  EXPECT_FALSE(success.isFailure());
  EXPECT_EQ(success.value(), 4);
  EXPECT_FALSE(success.error().has_value());

  EXPECT_FALSE(failure.isSuccess());
  EXPECT_TRUE(failure.isFailure());
  EXPECT_FALSE(failure.value().has_value());
  ASSERT_TRUE(failure.error().has_value());
  EXPECT_EQ(failure.error()->code, 3);

  // An object value reads back as a nullable pointer, not an optional one.
  auto object = std::make_shared<int>(9);
  // The declared type is part of the check: an optional would not convert to a plain shared_ptr,
  // so this line would not compile.
  std::shared_ptr<int> held = Result<std::shared_ptr<int>, NSError>::success(object).value();
  EXPECT_EQ(held, object);
  EXPECT_EQ((Result<std::shared_ptr<int>, NSError>::failure(NSError()).value()), nullptr);
}

TEST(ResultTest, ConvertToErrorKeepsTheOutcomeAndTheError) {
  Result<int, AnyError> converted = Result<int, DerivedError>::failure(DerivedError()).convertToError();
  ASSERT_TRUE(converted.isFailure());
  // The cast gives null for another error type, so the assertion must stop the test before the
  // fields are read.
  const auto* original = converted.ifFailure()->as<DerivedError>();
  ASSERT_NE(original, nullptr) << "the error keeps its own type";
  EXPECT_EQ(original->domain, "derived");
  EXPECT_EQ(original->code, 7);
  EXPECT_EQ((Result<int, NSError>::success(5).convertToError().value()), 5);
}

TEST(OptionalQueueTest, AbsentQueueRunsAtOncePresentQueueLater) {
  bool ran = false;
  toolkit::async(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);

  // Cleared so that the second half cannot pass on the first call's result.
  ran = false;
  toolkit::async(dispatch::DispatchQueue::main(), [&] { ran = true; });
  EXPECT_FALSE(ran) << "a queue always runs the block later";
  // The block holds ran by reference, so the test has to wait for it before that variable goes out
  // of scope.
  testsupport::pumpUntil([&] { return ran; });
}

}  // namespace
