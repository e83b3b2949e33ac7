#include "Mosaicore/Implementation/IPM/IPMStoreTileDataLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Tests/Mosaicore/IPM/IPMTestSupport.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"

namespace ipmtest {
namespace {

using Loader = mosaicore::IPMStoreTileDataLoader;
using TileInfo = Loader::TileInfo;
using BadgeInfo = Loader::BadgeInfo;
using mosaicore::IPMProviderError;

const TileInfo kEmpty{};
const char* const kRedNew = R"({"Badge": {"Class": "red", "Text": "New"}, "Extra": 1})";

TileInfo badge(std::string color, std::string text) {
  return TileInfo{BadgeInfo{std::move(color), std::move(text)}, true};
}

class IPMStoreTileDataLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logs = sharedloggertest::captureSharedLogging();
    loader = Loader::create(services.registry,
                            mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::IPMStuff),
                            [this] { return allowed.load(); });
    subscription = loader->tileInfo()->addObserver({}, [this](const TileInfo&, const TileInfo&) { ++notified; });
  }
  void TearDown() override { subscription->dispose(); }

  // The application status reports whether the product state was reset.
  void report(bool reset) { toolkit::assign(services.status->reset, reset); }
  std::vector<std::string> warnings() const {
    std::vector<std::string> texts;
    for (const auto& record : logs->records()) {
      if (record.level == logging::CoreLogger::Level::warning) texts.push_back(record.message);
    }
    return texts;
  }

  Services services;
  std::shared_ptr<logging::MemoryAppender> logs;
  std::atomic<bool> allowed{true};
  std::shared_ptr<Loader> loader;
  std::shared_ptr<toolkit::Disposable> subscription;
  std::atomic<int> notified{0};
};

TEST_F(IPMStoreTileDataLoaderTest, LoadsTheStoreTileWhenTheStateIsNotReset) {
  EXPECT_EQ(loader->tileInfo()->get(), kEmpty);
  EXPECT_EQ(services.provider->pendingCount(), 0u);  // construction loads nothing

  report(true);
  EXPECT_EQ(services.provider->pendingCount(), 0u);

  report(false);
  ASSERT_EQ(services.provider->pendingCount(), 1u);
  EXPECT_EQ(services.provider->requests[0].element, mosaicore::DORIPMElements::storeTile);
  EXPECT_EQ(static_cast<int>(services.provider->requests[0].element), 495);
  EXPECT_FALSE(services.provider->requests[0].hasContext);
  services.provider->deliver(kRedNew);
  EXPECT_EQ(loader->tileInfo()->get(), badge("red", "New"));
  EXPECT_EQ(notified.load(), 1);

  // The same badge again does not notify.
  report(false);
  services.provider->deliver(kRedNew);
  EXPECT_EQ(notified.load(), 1);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(IPMStoreTileDataLoaderTest, TheConditionIsAskedAtEveryLoad) {
  report(false);
  services.provider->deliver(kRedNew);
  ASSERT_EQ(loader->tileInfo()->get(), badge("red", "New"));

  allowed = false;
  report(false);
  EXPECT_EQ(services.provider->pendingCount(), 0u);
  EXPECT_EQ(loader->tileInfo()->get(), kEmpty);
  report(false);
  EXPECT_EQ(notified.load(), 2);  // the badge, then its removal; staying empty does not notify

  allowed = true;
  report(false);
  EXPECT_EQ(services.provider->pendingCount(), 1u);
}

TEST_F(IPMStoreTileDataLoaderTest, EveryFailureShowsNothing) {
  struct Case {
    const char* name;
    const char* content;  // none: the provider fails
    bool warns;
  };
  const Case cases[] = {
      {"provider failure", nullptr, false},
      {"badge without text", R"({"Badge": {"Class": "red"}})", true},
      {"no badge", R"({"Text": "New"})", true},
      {"badge that is no object", R"({"Badge": "red"})", true},
      {"class that is no string", R"({"Badge": {"Class": 1, "Text": "New"}})", true},
      {"no JSON", "<html>", true},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    report(false);
    services.provider->deliver(kRedNew);
    ASSERT_EQ(loader->tileInfo()->get(), badge("red", "New")) << c.name;
    logs->clear();

    report(false);
    if (c.content == nullptr) {
      services.provider->settle(
          toolkit::Result<foundation::Data, IPMProviderError>::failure(IPMProviderError::noContent()));
    } else {
      services.provider->deliver(c.content);
    }
    EXPECT_EQ(loader->tileInfo()->get(), kEmpty) << c.name;
    const auto logged = warnings();
    ASSERT_EQ(logged.size(), c.warns ? 1u : 0u) << c.name;
    if (c.warns) {
      EXPECT_TRUE(logged[0].starts_with("Invalid store tile data ")) << logged[0];
    }
  }
}

// Only the latest load sets the badge, however the answers are ordered.
TEST_F(IPMStoreTileDataLoaderTest, AnAnswerOvertakenByANewerLoadIsDropped) {
  report(false);
  report(false);
  services.provider->deliver(R"({"Badge": {"Class": "blue", "Text": "Newest"}})", /*newest=*/true);
  services.provider->deliver(kRedNew);
  EXPECT_EQ(loader->tileInfo()->get(), badge("blue", "Newest"));

  // A load the condition refuses outdates the one still running.
  report(false);
  allowed = false;
  report(false);
  services.provider->deliver(kRedNew);
  EXPECT_EQ(loader->tileInfo()->get(), kEmpty);
}

TEST_F(IPMStoreTileDataLoaderTest, AReleasedLoaderIgnoresAnswersAndTriggers) {
  report(false);
  std::weak_ptr<Loader> weak = loader;
  auto observable = loader->tileInfo();
  loader.reset();
  EXPECT_TRUE(weak.expired());
  services.provider->deliver(kRedNew);
  EXPECT_EQ(observable->get(), kEmpty);
  report(false);
  EXPECT_EQ(services.provider->pendingCount(), 0u);
}

TEST_F(IPMStoreTileDataLoaderTest, AnswersMaySettleOnAnotherThread) {
  report(false);
  std::thread settler([this] { services.provider->deliver(kRedNew); });
  settler.join();
  EXPECT_EQ(loader->tileInfo()->get(), badge("red", "New"));
}

TEST(IPMStoreTileDataLoaderDeathTest, NeedsTheApplicationStatusAndTheProvider) {
  auto logger = mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::IPMStuff);
  {
    Services services;
    services.registry->register_(nullptr, modulekit::ServiceName::ApplicationStatusProviding);
    EXPECT_DEATH(Loader::create(services.registry, logger, [] { return true; }), "no application status");
  }
  {
    Services services;
    services.registry->register_(nullptr, modulekit::ServiceName::IPMProvider);
    EXPECT_DEATH(Loader::create(services.registry, logger, [] { return true; }), "no messaging provider");
  }
}

TEST(IPMStoreTileBadgeInfoTest, DecodesFromItsOwnKeys) {
  EXPECT_EQ(foundation::json::get<BadgeInfo>(nlohmann::json{{"color", "red"}, {"text", "New"}}),
            (BadgeInfo{"red", "New"}));
  EXPECT_THROW(foundation::json::get<BadgeInfo>(nlohmann::json{{"Class", "red"}, {"Text", "New"}}),
               foundation::JSONError);
}

}  // namespace
}  // namespace ipmtest
