#include "ModuleKit/SharedDataStorage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"

namespace {

using modulekit::SharedDataStorage;

// One change notification as an observer saw it.
struct Change {
  std::string name;
  std::string key;
  std::any value;
  bool hasSender = false;
};

// A shared cache whose change notifications (delivered on the cache's queue) are collected.
class SharedDataStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage = SharedDataStorage::create();
    observer_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::nullopt, nullptr, nullptr, [this](const foundation::Notification& note) {
          const std::string prefix = "SharedDataStorageDidChangeNotification.";
          if (note.name.rfind(prefix, 0) != 0 || !note.userInfo || note.userInfo->size() != 1) return;
          const auto& [key, value] = *note.userInfo->begin();
          Change change{note.name, *key.as<std::string>(), value, note.object != nullptr};
          std::lock_guard lock(mutex_);
          changes_.push_back(std::move(change));
          changed_.notify_all();
        });
  }

  void TearDown() override { foundation::NotificationCenter::defaultCenter()->removeObserver(observer_); }

  // The notifications seen once at least `count` have arrived (fails after a generous deadline).
  std::vector<Change> waitForChanges(std::size_t count) {
    std::unique_lock lock(mutex_);
    bool arrived = changed_.wait_for(lock, std::chrono::seconds(10), [&] { return changes_.size() >= count; });
    EXPECT_TRUE(arrived) << "only " << changes_.size() << " of " << count << " notifications arrived";
    return changes_;
  }

  std::shared_ptr<SharedDataStorage> storage;

 private:
  foundation::NotificationCenter::ObserverToken observer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Change> changes_;
};

TEST_F(SharedDataStorageTest, WriteThenReadOnTheSameThreadSeesTheValue) {
  EXPECT_EQ(storage->get("never"), std::nullopt);
  storage->set("flag", std::any(true));
  EXPECT_EQ(storage->value<bool>("flag"), true);
  EXPECT_EQ(storage->value<int>("flag"), std::nullopt);  // stored, but not an int
  storage->set("flag", std::any(std::string("text")));
  EXPECT_EQ(storage->value<std::string>("flag"), "text");
}

TEST_F(SharedDataStorageTest, EveryWriteIsAnnouncedUnderTheKeysName) {
  storage->set("selection", std::any(7));
  storage->set("selection", std::any(7));  // the same value again is announced again
  storage->set("selection", std::nullopt);
  storage->set("never.stored", std::nullopt);

  auto changes = waitForChanges(4);
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].name, "SharedDataStorageDidChangeNotification.selection");
  EXPECT_EQ(changes[0].name, modulekit::sharedDataStorageNotification("selection"));
  EXPECT_EQ(changes[0].name, storage->changeNotificationName("selection"));
  EXPECT_EQ(changes[0].key, "selection");
  EXPECT_EQ(std::any_cast<int>(changes[0].value), 7);
  EXPECT_FALSE(changes[0].hasSender);
  EXPECT_EQ(std::any_cast<int>(changes[1].value), 7);
  EXPECT_TRUE(modulekit::isNullMarker(changes[2].value));
  EXPECT_EQ(changes[3].key, "never.stored");
  EXPECT_TRUE(modulekit::isNullMarker(changes[3].value));
  EXPECT_EQ(storage->get("selection"), std::nullopt);
}

TEST_F(SharedDataStorageTest, RemoveDataRemovesOnlyStoredKeysItNames) {
  storage->set("a", std::any(1));
  storage->set("b", std::any(2));
  storage->removeData({"a", "x"});

  auto changes = waitForChanges(3);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[2].key, "a");
  EXPECT_TRUE(modulekit::isNullMarker(changes[2].value));
  EXPECT_EQ(storage->get("a"), std::nullopt);
  EXPECT_EQ(storage->value<int>("b"), 2);
  storage->removeData({});
  EXPECT_EQ(storage->value<int>("b"), 2);
  EXPECT_EQ(waitForChanges(3).size(), 3u);  // "x" was not stored, so nothing was posted for it
}

// A removal takes effect where it stands among the calls: what is written after it has returned stays.
TEST_F(SharedDataStorageTest, WriteAfterARemovalSurvivesIt) {
  storage->set("a", std::any(1));
  storage->set("b", std::any(1));
  storage->removeData({"a", "b"});
  storage->set("a", std::any(2));
  storage->modify("b", [](std::optional<std::any>& value) { value = std::any(value ? 10 : 3); });
  EXPECT_EQ(storage->value<int>("a"), 2);
  EXPECT_EQ(storage->value<int>("b"), 3);

  auto changes = waitForChanges(6);
  ASSERT_EQ(changes.size(), 6u);
  std::vector<std::string> order;
  for (const auto& change : changes) {
    order.push_back(change.key + (modulekit::isNullMarker(change.value) ? " removed" : " written"));
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"a written", "b written", "a removed", "b removed", "a written", "b written"}));
}

// Many threads bump one counter in place: every increment survives and each is announced.
TEST_F(SharedDataStorageTest, ConcurrentModificationsLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kIncrements = 250;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        storage->modify("counter", [](std::optional<std::any>& value) {
          value = std::any((value ? std::any_cast<int>(*value) : 0) + 1);
        });
        (void)storage->get("counter");
      }
    });
  }
  for (auto& writer : writers) writer.join();

  EXPECT_EQ(storage->value<int>("counter"), kThreads * kIncrements);
  auto changes = waitForChanges(kThreads * kIncrements);
  EXPECT_EQ(changes.size(), static_cast<std::size_t>(kThreads * kIncrements));
  EXPECT_EQ(std::any_cast<int>(changes.back().value), kThreads * kIncrements);
}

TEST_F(SharedDataStorageTest, ModifyToNoneRemovesTheKey) {
  storage->set("k", std::any(1));
  storage->modify("k", [](std::optional<std::any>& value) { value.reset(); });
  EXPECT_EQ(storage->get("k"), std::nullopt);
  EXPECT_TRUE(modulekit::isNullMarker(waitForChanges(2)[1].value));
}

// A change handler runs on the cache's own queue; reading the cache from it must not wait for that queue.
TEST_F(SharedDataStorageTest, ReadFromAChangeHandlerRunsInline) {
  std::mutex mutex;
  std::optional<int> seen;
  auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
      modulekit::sharedDataStorageNotification("inline"), nullptr, nullptr,
      [&, weak = std::weak_ptr<SharedDataStorage>(storage)](const foundation::Notification&) {
        if (auto cache = weak.lock()) {
          auto value = cache->value<int>("inline");
          std::lock_guard lock(mutex);
          seen = value;
        }
      });
  storage->set("inline", std::any(5));
  (void)storage->get("inline");  // queued behind the write, so the handler has run when this returns
  foundation::NotificationCenter::defaultCenter()->removeObserver(token);
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, 5);
}

TEST_F(SharedDataStorageTest, CachesAreIndependent) {
  auto other = SharedDataStorage::create();
  storage->set("k", std::any(1));
  EXPECT_EQ(other->get("k"), std::nullopt);
  EXPECT_EQ(storage->serialQueue()->label(), "com.zem.sharedDataCache");
  EXPECT_NE(storage->serialQueue(), other->serialQueue());
}

}  // namespace
