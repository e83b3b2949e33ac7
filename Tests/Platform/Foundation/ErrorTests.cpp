#include "Platform/Foundation/Error.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/NSException.h"

namespace foundation {
namespace {

class DiskFullError : public ErrorBase<DiskFullError> {
 public:
  explicit DiskFullError(int freeBytes) : freeBytes(freeBytes) {}
  std::string description() const override { return "disk full, " + std::to_string(freeBytes) + " bytes free"; }
  int freeBytes;
};

std::string localizedDescriptionOf(const NSError& error) {
  auto it = error.userInfo.find(NSLocalizedDescriptionKey);
  if (it == error.userInfo.end()) return "<none>";
  const auto* text = std::any_cast<std::string>(&it->second);
  return text ? *text : "<not text>";
}

TEST(AnyErrorTest, WrapsAndUnwrapsWithoutNesting) {
  AnyError wrapped(DiskFullError(12));
  ASSERT_FALSE(wrapped.empty());
  ASSERT_NE(wrapped.as<DiskFullError>(), nullptr);
  EXPECT_EQ(wrapped.as<DiskFullError>()->freeBytes, 12);
  EXPECT_EQ(wrapped.as<NSError>(), nullptr);
  EXPECT_EQ(wrapped.description(), "disk full, 12 bytes free");
  EXPECT_STREQ(wrapped.what(), "disk full, 12 bytes free");

  // An AnyError given where any error is expected shares the held error instead of wrapping itself.
  const Error& asError = wrapped;
  AnyError rewrapped(asError);
  EXPECT_EQ(rewrapped.as<DiskFullError>(), wrapped.as<DiskFullError>());
  AnyError copy = wrapped;  // NOLINT(performance-unnecessary-copy-initialization): the copy is the subject
  EXPECT_EQ(&copy.error(), &wrapped.error());

  // A framework error without a code of its own bridges to the framework's domain with its description.
  NSError bridged = wrapped.nsError();
  EXPECT_EQ(bridged.domain, "Mosaicore.Error");
  EXPECT_EQ(bridged.code, 1);
  EXPECT_EQ(localizedDescriptionOf(bridged), "disk full, 12 bytes free");
}

TEST(AnyErrorTest, FromCurrentExceptionBridgesExceptionsAndKeepsFrameworkErrors) {
  auto capture = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return AnyError::fromCurrentException();
    }
    return AnyError();
  };

  AnyError foreign = capture([] { throw std::runtime_error("socket closed"); });
  const auto* ns = foreign.as<NSError>();
  ASSERT_NE(ns, nullptr);
  EXPECT_EQ(ns->domain, kForeignExceptionErrorDomain);
  EXPECT_EQ(ns->code, 1);
  EXPECT_EQ(ns->localizedDescription(), "socket closed");

  AnyError platform = capture([] { NSException("NSRangeException", "index 3 beyond bounds").raise(); });
  ASSERT_NE(platform.as<NSError>(), nullptr);
  EXPECT_EQ(*platform.as<NSError>(), NSError("", 0));
  EXPECT_EQ(std::any_cast<std::string>(platform.as<NSError>()->userInfo.at(kExceptionNameKey)), "NSRangeException");

  AnyError unknown = capture([] { throw 42; });
  ASSERT_NE(unknown.as<NSError>(), nullptr);
  EXPECT_EQ(unknown.as<NSError>()->domain, kForeignExceptionErrorDomain);
  EXPECT_EQ(unknown.as<NSError>()->code, 1);

  AnyError own = capture([] { throw DiskFullError(3); });
  ASSERT_NE(own.as<DiskFullError>(), nullptr);
  EXPECT_EQ(own.as<DiskFullError>()->freeBytes, 3);

  AnyError nested = capture([] { throw AnyError(DiskFullError(4)); });
  ASSERT_NE(nested.as<DiskFullError>(), nullptr);
  EXPECT_EQ(nested.as<DiskFullError>()->freeBytes, 4);

  AnyError domainError = capture([] { throw NSError("KOAPIErrorDomain", 9); });
  ASSERT_NE(domainError.as<NSError>(), nullptr);
  EXPECT_EQ(*domainError.as<NSError>(), NSError("KOAPIErrorDomain", 9));
}

TEST(NSErrorTest, DescriptionAndEquality) {
  NSError described("KOAPIErrorDomain", 9, {{NSLocalizedDescriptionKey, std::string("Authorisation cancelled")}});
  EXPECT_EQ(described.localizedDescription(), "Authorisation cancelled");
  EXPECT_EQ(described.description(), "Error Domain=KOAPIErrorDomain Code=9 \"Authorisation cancelled\"");
  EXPECT_STREQ(described.what(), described.description().c_str());

  NSError bare("KOAPIErrorDomain", -3);
  EXPECT_EQ(bare.localizedDescription(), "The operation couldn't be completed. (KOAPIErrorDomain error -3.)");

  // Equality is by domain and code; the user info does not take part.
  EXPECT_EQ(described, NSError("KOAPIErrorDomain", 9));
  EXPECT_FALSE(described == NSError("KOAPIErrorDomain", 8));
  EXPECT_FALSE(described == NSError("OtherDomain", 9));
  EXPECT_EQ(described.nsError(), described);
}

// One error shared between threads that all read its text (as the handlers of one failed result do).
TEST(ErrorTest, WhatIsSafeFromManyThreads) {
  AnyError shared(DiskFullError(7));
  std::atomic<int> mismatches{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        if (std::string(shared.error().what()) != "disk full, 7 bytes free") ++mismatches;
      }
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace foundation
