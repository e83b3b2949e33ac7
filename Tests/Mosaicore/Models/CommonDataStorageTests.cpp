#include "Mosaicore/Implementation/Models/CommonDataStorage.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"

namespace {

struct ScanningModule {
  static std::string moduleIdentifier() { return "Scanning"; }
};

struct NamedModule {
  static std::string moduleIdentifier() { return "Named"; }
  static std::string notificationName() { return "NamedChanges"; }
};

using ScanningCache = mosaicore::CommonDataStorage<ScanningModule>;

// One change notification as an observer saw it.
struct Change {
  std::string name;
  std::any value;
};

// Collects the notifications named `name`; they are posted on the cache's queue.
class ChangeRecorder {
 public:
  explicit ChangeRecorder(const std::string& name) {
    token_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        name, nullptr, nullptr, [this](const foundation::Notification& note) {
          std::lock_guard lock(mutex_);
          changes_.push_back({note.name, note.userInfo ? note.userInfo->begin()->second : std::any()});
        });
  }
  ~ChangeRecorder() { foundation::NotificationCenter::defaultCenter()->removeObserver(token_); }
  std::vector<Change> changes() {
    std::lock_guard lock(mutex_);
    return changes_;
  }

 private:
  foundation::NotificationCenter::ObserverToken token_;
  std::mutex mutex_;
  std::vector<Change> changes_;
};

TEST(CommonDataStorageTest, NamesComeFromTheModuleIdentity) {
  EXPECT_EQ(ScanningCache::DataStorageNotification("last"), "Scanning.DataStorageDidChangeNotificationName.last");
  EXPECT_EQ(mosaicore::CommonDataStorage<NamedModule>::DataStorageNotification("k"), "NamedChanges.k");

  auto cache = ScanningCache::create();
  EXPECT_EQ(cache->serialQueue()->label(), "com.ko.Scanning.dataCache");
  EXPECT_EQ(cache->notificationName(), "Scanning.DataStorageDidChangeNotificationName");
}

// Writes, removal with its null marker, and a read issued after a write from the same thread.
TEST(CommonDataStorageTest, SetReadAndRemoveAnnounceEachChange) {
  ChangeRecorder recorder(ScanningCache::DataStorageNotification("last"));
  auto cache = ScanningCache::create();
  EXPECT_EQ(cache->get("last"), std::nullopt);

  cache->set("last", std::any(5));
  EXPECT_EQ(cache->value<int>("last"), 5);
  cache->set("last", std::nullopt);
  EXPECT_EQ(cache->get("last"), std::nullopt);

  auto changes = recorder.changes();  // posted before the reads above returned
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(std::any_cast<int>(changes[0].value), 5);
  EXPECT_TRUE(modulekit::isNullMarker(changes[1].value));
}

// Two caches of one module share their names, never their contents or their queues.
TEST(CommonDataStorageTest, CachesOfOneModuleAreSeparate) {
  auto first = ScanningCache::create();
  auto second = std::static_pointer_cast<ScanningCache>(modulekit::dataStorageType<ScanningCache>()());
  first->set("k", std::any(1));
  EXPECT_EQ(first->value<int>("k"), 1);
  EXPECT_EQ(second->get("k"), std::nullopt);
  EXPECT_EQ(first->serialQueue()->label(), second->serialQueue()->label());
  EXPECT_NE(first->serialQueue(), second->serialQueue());
}

// An observer of the change runs on the cache's queue and reads the cache there: that read answers at
// once instead of waiting for the queue it runs on.
TEST(CommonDataStorageTest, ReadFromAChangeObserverAnswersInline) {
  auto cache = ScanningCache::create();
  std::mutex mutex;
  std::optional<int> seen;
  auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
      ScanningCache::DataStorageNotification("inline"), nullptr, nullptr,
      [&, weak = std::weak_ptr<ScanningCache>(cache)](const foundation::Notification&) {
        if (auto locked = weak.lock()) {
          auto value = locked->value<int>("inline");
          std::lock_guard lock(mutex);
          seen = value;
        }
      });
  cache->set("inline", std::any(3));
  (void)cache->get("inline");
  foundation::NotificationCenter::defaultCenter()->removeObserver(token);
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, 3);
}

// Modifications from many threads are each one step on the queue: none is lost.
TEST(CommonDataStorageTest, ConcurrentModificationsLoseNothing) {
  auto cache = ScanningCache::create();
  constexpr int kThreads = 4;
  constexpr int kSteps = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([cache] {
      for (int i = 0; i < kSteps; ++i) {
        cache->modify("count", [](std::optional<std::any>& value) {
          value = std::any((value ? std::any_cast<int>(*value) : 0) + 1);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(cache->value<int>("count"), kThreads * kSteps);
}

}  // namespace
