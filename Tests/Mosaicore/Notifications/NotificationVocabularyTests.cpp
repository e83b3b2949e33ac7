#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Mosaicore/Implementation/Notifications/NotificationDisplaying.h"
#include "Mosaicore/Implementation/Notifications/NotificationVocabulary.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"

namespace {

using namespace mosaicore;
using foundation::fromRawValue;

TEST(NotificationVocabularyTest, RawValuesAcceptExactlyTheListedCases) {
  struct Case {
    int raw;
    std::optional<NotificationSeverity> severity;
  };
  for (const Case& c :
       {Case{-1, std::nullopt}, Case{0, std::nullopt}, Case{1, NotificationSeverity::success},
        Case{4, NotificationSeverity::warning}, Case{6, NotificationSeverity::failure}, Case{7, std::nullopt}}) {
    EXPECT_EQ(fromRawValue<NotificationSeverity>(c.raw), c.severity) << c.raw;
  }
  EXPECT_EQ(fromRawValue<NotificationSupressSourceId>("fs"), NotificationSupressSourceId::fullScreen);
  EXPECT_EQ(fromRawValue<NotificationSupressSourceId>("fullScreen"), std::nullopt);
  EXPECT_EQ(fromRawValue<NotificationSupressSourceId>("uistart"), NotificationSupressSourceId::uiStart);
  EXPECT_EQ(fromRawValue<NotificationSilentDisplayAction>("postpone"), NotificationSilentDisplayAction::postpone);
  EXPECT_EQ(fromRawValue<NotificationSilentDisplayAction>("Display"), std::nullopt);
}

TEST(NotificationVocabularyTest, ArrayReplaceRuleReplacesItsIdentifiersOnly) {
  NotificationArrayReplacePredicate rule({"a", "b", "a"});
  EXPECT_EQ(rule.idsToReplace.size(), 2U);
  EXPECT_TRUE(rule.isReplaced("a"));
  EXPECT_TRUE(rule.isReplaced("b"));
  EXPECT_FALSE(rule.isReplaced("c"));
  EXPECT_FALSE(rule.isReplaced("A"));
  EXPECT_EQ(rule.description(), R"(["a", "b"])");
  // An identifier that holds a quote stays readable.
  EXPECT_EQ(NotificationArrayReplacePredicate({NotificationIds("x\"y")}).description(), R"(["x\"y"])");
}

class Handle : public NotificationDisposable {
 public:
  void dispose() override { disposed = true; }
  bool isDisposed() const override { return disposed; }
  bool disposed = false;
};

TEST(NotificationVocabularyTest, AnAbsentHandleCountsAsDisposed) {
  EXPECT_TRUE(isDisposed(nullptr));
  auto handle = std::make_shared<Handle>();
  EXPECT_FALSE(isDisposed(handle));
  handle->dispose();
  EXPECT_TRUE(isDisposed(handle));
}

class FeedItem : public NotificationAreaFeedItem {};

class Display : public NotificationDisplaying {
 public:
  std::vector<std::shared_ptr<NotificationAreaFeedItem>> feed() const override { return {}; }
};

class TagOnly : public modulekit::NotificationDisplaying {};

TEST(NotificationVocabularyTest, FeedDefaultsAndServiceLookUp) {
  FeedItem item;
  EXPECT_EQ(item.state(), NotificationAreaFeedItemState::new_);
  EXPECT_EQ(item.severity(), NotificationSeverity::info);

  auto registry = std::make_shared<applicationstatustest::Registry>();
  EXPECT_EQ(notificationsDisplay(registry), nullptr);
  registry->register_(std::make_shared<TagOnly>(), modulekit::ServiceName::NotificationDisplaying);
  EXPECT_EQ(notificationsDisplay(registry), nullptr);  // no feed: not the full service
  auto display = std::make_shared<Display>();
  registry->register_(display, "com.ko.notificationDisplaying");
  EXPECT_EQ(notificationsDisplay(registry), display);
  EXPECT_EQ(notificationsDisplay(std::shared_ptr<modulekit::SharedServicesProtocol>()), nullptr);
}

}  // namespace
