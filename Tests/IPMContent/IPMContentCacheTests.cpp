#include "IPMContent/Implementation/Content/IPMContentCache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContentFakes.h"

namespace ipmcontent {
namespace {

using testing::contentItem;
using testing::ManualTimeProvider;
using testing::MemoryContentStorage;

std::vector<std::string> ids(const std::vector<IPMContentMetadata>& items) {
  std::vector<std::string> result;
  for (const auto& item : items) result.push_back(item.uniqueId());
  return result;
}

class IPMContentCacheTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualTimeProvider> clock = std::make_shared<ManualTimeProvider>(1000);
  std::shared_ptr<MemoryContentStorage> storage = std::make_shared<MemoryContentStorage>();
  IPMContentCache cache{clock, storage};
  const std::string dashboardKey = "ipm.cache.dashbooard";
};

TEST_F(IPMContentCacheTest, KeysAreSpelledPerPlacement) {
  EXPECT_EQ(IPMContentCache::cacheKey(IPMContentPlacement::dashboard), "ipm.cache.dashbooard");
  EXPECT_EQ(IPMContentCache::cacheKey(IPMContentPlacement::messages), "ipm.cache.messages");
}

TEST_F(IPMContentCacheTest, ARecordLivesForADayAndIsDeletedWhenReadLater) {
  cache.storeCachedContent({contentItem("a"), contentItem("b")}, 7, IPMContentPlacement::dashboard);
  EXPECT_FALSE(cache.cachedContent(IPMContentPlacement::messages));
  clock->now = 1000 + 86400;
  auto record = cache.cachedContent(IPMContentPlacement::dashboard);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->product, 7);
  EXPECT_EQ(record->timestamp, 1000);
  EXPECT_THAT(ids(record->data), ::testing::ElementsAre("a", "b"));
  clock->now = 1000 + 86400.5;
  EXPECT_FALSE(cache.cachedContent(IPMContentPlacement::dashboard));
  EXPECT_FALSE(storage->contains(dashboardKey));
}

TEST_F(IPMContentCacheTest, RemovingItemsKeepsTheRecordsStampAndDeletesAnEmptyRecord) {
  cache.storeCachedContent({contentItem("a"), contentItem("b"), contentItem("a")}, 3, IPMContentPlacement::dashboard);
  clock->now = 2000;
  cache.removeCachedItem(contentItem("a"));  // every copy goes
  auto record = cache.cachedContent(IPMContentPlacement::dashboard);
  ASSERT_TRUE(record);
  EXPECT_THAT(ids(record->data), ::testing::ElementsAre("b"));
  EXPECT_EQ(record->timestamp, 1000);
  EXPECT_EQ(record->product, 3);

  int writes = storage->writes();
  cache.removeCachedItem(contentItem("unknown"));  // rewritten unchanged
  EXPECT_EQ(storage->writes(), writes + 1);
  EXPECT_THAT(ids(cache.cachedContent(IPMContentPlacement::dashboard)->data), ::testing::ElementsAre("b"));

  cache.removeCachedItem(contentItem("b"));
  EXPECT_FALSE(storage->contains(dashboardKey));
  cache.removeCachedItem(contentItem("x", 0, {}, IPMContentPlacement::messages));  // no record: nothing
  EXPECT_FALSE(storage->contains("ipm.cache.messages"));
}

TEST_F(IPMContentCacheTest, RemovingFromAnExpiredRecordDeletesIt) {
  cache.storeCachedContent({contentItem("a"), contentItem("b")}, 1, IPMContentPlacement::dashboard);
  clock->now = 1000 + 86401;
  int writes = storage->writes();
  cache.removeCachedItem(contentItem("a"));
  EXPECT_FALSE(storage->contains(dashboardKey));
  EXPECT_EQ(storage->writes(), writes);
}

// A record that no longer decodes is no record, and stays until a store replaces it.
TEST_F(IPMContentCacheTest, StorageFailuresCountAsNoRecord) {
  storage->setJSON(nlohmann::json{{"product", 1}, {"timestamp", "yesterday"}, {"data", nlohmann::json::array()}},
                   dashboardKey);
  EXPECT_FALSE(cache.cachedContent(IPMContentPlacement::dashboard));
  EXPECT_TRUE(storage->contains(dashboardKey));

  storage->failWrites = true;
  cache.storeCachedContent({contentItem("a")}, 1, IPMContentPlacement::messages);
  EXPECT_FALSE(cache.cachedContent(IPMContentPlacement::messages));
  storage->failWrites = false;

  cache.storeCachedContent({}, 2, IPMContentPlacement::dashboard);
  ASSERT_TRUE(cache.cachedContent(IPMContentPlacement::dashboard));
  EXPECT_TRUE(cache.cachedContent(IPMContentPlacement::dashboard)->data.empty());
  cache.clearCachedContent(IPMContentPlacement::dashboard);
  EXPECT_FALSE(storage->contains(dashboardKey));
}

}  // namespace
}  // namespace ipmcontent
