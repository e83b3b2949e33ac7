#include "ModuleKit/SharedDataStorage.h"

#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/Watchdog.h"

namespace {

using modulekit::SharedDataStorage;

// The cache posts each change from its own queue while the main thread, which a change observer on the
// main queue needs, reads the cache synchronously right after each write: neither may wait for the other.
TEST(SharedDataStoragePostTest, MainThreadReadsWhileAMainQueueObserverOfTheChangeIsPending) {
  auto storage = SharedDataStorage::create();
  const std::string key = "SharedDataStoragePostTest.value";
  std::vector<int> seen;  // main thread only
  auto center = foundation::NotificationCenter::defaultCenter();
  auto token = center->addObserver(modulekit::sharedDataStorageNotification(key), nullptr,
                                   foundation::OperationQueue::main(), [&](const foundation::Notification& note) {
                                     EXPECT_TRUE(dispatch::isMainThread());
                                     seen.push_back(std::any_cast<int>(note.userInfo->at(key)));
                                   });
  {
    testsupport::Watchdog watchdog("a read of the cache while its change notification is pending");
    for (int i = 1; i <= 20; ++i) {
      storage->set(key, std::any(i));
      EXPECT_EQ(storage->value<int>(key), i);
    }
  }
  testsupport::pumpUntil([&] { return seen.size() == 20; });
  std::vector<int> expected;
  for (int i = 1; i <= 20; ++i) expected.push_back(i);
  EXPECT_EQ(seen, expected);
  center->removeObserver(token);
}

}  // namespace
