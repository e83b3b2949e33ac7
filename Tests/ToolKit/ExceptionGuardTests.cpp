/*
 * Exercises the two layers that turn platform exceptions into errors: the guard that hands a
 * failure to a catch handler, and the catcher beneath its tests that answers with a bool and an
 * optional out-parameter. Guard cases that need the errors afterwards run through caughtBy, which
 * collects them, and then read a converted error back with asNSError and text. GuardTestError
 * plays an error of the framework's own, so the tests can tell an error passed on as it is from
 * one built out of an exception.
 */
#include "ToolKit/ExceptionGuard.h"

#include <any>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/NSException.h"

namespace {

using foundation::AnyError;
using foundation::NSError;
using foundation::NSException;
using toolkit::PlatformExceptionCatcher;
using toolkit::tryBlockCatchingExceptions;

// The code lets a handler that finds this type by dynamic_cast show that the thrown object's data
// arrived as well.
class GuardTestError : public foundation::ErrorBase<GuardTestError> {
 public:
  explicit GuardTestError(int code) : code(code) {}
  int code;
};

// Runs the guard and records every error handed to the catch handler.
std::vector<AnyError> caughtBy(const std::function<void()>& block) {
  std::vector<AnyError> caught;
  // An AnyError is made from each reference, so the errors can still be read after the guard has
  // returned.
  tryBlockCatchingExceptions([&] { block(); }, [&](const foundation::Error& error) { caught.emplace_back(error); });
  return caught;
}

// A failed cast is recorded as a non-fatal failure and an empty error is returned instead, so the
// caller's remaining checks still run.
const NSError& asNSError(const AnyError& error) {
  const NSError* nsError = error.as<NSError>();
  EXPECT_NE(nsError, nullptr);
  // Static, because a reference is returned and a local object would be gone by then.
  static const NSError none;
  return nsError != nullptr ? *nsError : none;
}

// A missing key gives nullopt, while a value of another type than std::string makes any_cast throw
// and fails the test.
std::optional<std::string> text(const NSError& error, const char* key) {
  auto it = error.userInfo.find(key);
  if (it == error.userInfo.end()) return std::nullopt;
  return std::any_cast<std::string>(it->second);
}

TEST(ExceptionGuardTest, ASucceedingBlockNeverCallsCatch) {
  bool ran = false;
  EXPECT_TRUE(caughtBy([&] { ran = true; }).empty());
  EXPECT_TRUE(ran);
}

TEST(ExceptionGuardTest, AThrownErrorReachesCatchItselfOnce) {
  const foundation::Error* seen = nullptr;
  int calls = 0;
  int code = 0;
  tryBlockCatchingExceptions([] { throw GuardTestError(7); },
                             [&](const foundation::Error& error) {
                               ++calls;
                               seen = &error;
                               if (const auto* own = dynamic_cast<const GuardTestError*>(&error)) code = own->code;
                             });
  EXPECT_EQ(calls, 1);
  // Only the pointer itself is checked: the error may be gone once the guard has returned, which
  // is why the code was copied out inside the handler.
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(code, 7);
}

// Platform exceptions become errors with the empty domain, code 0 and the exception in the user info.
TEST(ExceptionGuardTest, PlatformExceptionsBecomeErrors) {
  struct Case {
    const char* name;
    std::function<void()> block;
    std::string expectedName;
    std::optional<std::string> expectedReason;
    bool hasCallStack;
  };
  const std::vector<Case> cases = {
      {"NSException", [] { NSException("NSRangeException", "index 3 beyond bounds").raise(); }, "NSRangeException",
       "index 3 beyond bounds", true},
      {"NSException without reason", [] { NSException("NSGenericException", "").raise(); }, "NSGenericException",
       std::nullopt, true},
  };
  for (const Case& c : cases) {
    auto caught = caughtBy(c.block);
    // Fatal, because caught[0] below needs an element.
    ASSERT_EQ(caught.size(), 1u) << c.name;
    const NSError& error = asNSError(caught[0]);
    EXPECT_EQ(error.domain, "") << c.name;
    EXPECT_EQ(error.code, 0) << c.name;
    EXPECT_EQ(text(error, toolkit::kExceptionNameKey), c.expectedName) << c.name;
    // An empty reason is expected to leave no entry at all, not an entry holding an empty string.
    if (c.expectedReason) {
      EXPECT_EQ(text(error, toolkit::kExceptionReasonKey), c.expectedReason) << c.name;
    } else {
      EXPECT_EQ(error.userInfo.count(toolkit::kExceptionReasonKey), 0u) << c.name;
    }
    auto stack = error.userInfo.find(toolkit::kExceptionCallStackSymbolsKey);
    // Fatal on a mismatch, because the cast below dereferences the iterator.
    ASSERT_EQ(stack != error.userInfo.end(), c.hasCallStack) << c.name;
    if (c.hasCallStack) {
      EXPECT_FALSE(std::any_cast<std::vector<std::string>>(stack->second).empty()) << c.name;
    }
  }
}

// A catch handler that raises while handling a thrown error is still guarded: it runs a second time with
// the converted exception.
TEST(ExceptionGuardTest, CatchRaisingWhileHandlingAnErrorRunsAgain) {
  std::vector<std::string> seen;
  tryBlockCatchingExceptions([] { throw GuardTestError(1); },
                             [&](const foundation::Error& error) {
                               if (dynamic_cast<const GuardTestError*>(&error) != nullptr) {
                                 seen.emplace_back("thrown error");
                                 // raise leaves the handler here, so the lines below run only in
                                 // the second call, where the error is an NSError.
                                 NSException("NSInternalInconsistencyException", "while handling").raise();
                               }
                               const auto* converted = dynamic_cast<const NSError*>(&error);
                               seen.emplace_back(converted ? *text(*converted, toolkit::kExceptionReasonKey) : "?");
                             });
  EXPECT_EQ(seen, (std::vector<std::string>{"thrown error", "while handling"}));
}

TEST(ExceptionGuardTest, ExecuteAnswersWhetherTheBlockReturned) {
  EXPECT_TRUE(PlatformExceptionCatcher::execute([] {}));
  EXPECT_FALSE(PlatformExceptionCatcher::execute([] { NSException("N", "R").raise(); }));  // no out-parameter

  // The recognisable domain shows that a successful run leaves the out-parameter alone and that a
  // failed one overwrites it.
  NSError error("untouched", 5);
  EXPECT_TRUE(PlatformExceptionCatcher::execute([] {}, &error));
  EXPECT_EQ(error.domain, "untouched");
  EXPECT_FALSE(PlatformExceptionCatcher::execute([] { NSException("N", "R").raise(); }, &error));
  EXPECT_EQ(error.domain, "");
  EXPECT_EQ(text(error, toolkit::kExceptionNameKey), "N");
}

// Framework errors are not platform exceptions, and thrown values that are no exceptions are not caught
// at all.
TEST(ExceptionGuardTest, OtherExceptionsPropagate) {
  // execute lets this type through, whereas the guard hands the same type to its handler.
  EXPECT_THROW(PlatformExceptionCatcher::execute([] { throw GuardTestError(2); }), GuardTestError);
  EXPECT_THROW(caughtBy([] { throw 42; }), int);
}

// The catcher called directly catches a foreign exception (a `std::exception` that is neither a framework
// error nor a platform exception) too, bridged as everywhere else.
TEST(ExceptionGuardTest, ExecuteCatchesForeignExceptionsBridged) {
  NSError error;
  EXPECT_FALSE(PlatformExceptionCatcher::execute([] { throw std::runtime_error("disk on fire"); }, &error));
  // Equality is expected with an error built from domain and code alone, although the caught one
  // also carries the type name.
  EXPECT_EQ(error, NSError(foundation::kForeignExceptionErrorDomain, 1));
  EXPECT_EQ(text(error, foundation::kExceptionTypeKey), "std::runtime_error");
}

}  // namespace
