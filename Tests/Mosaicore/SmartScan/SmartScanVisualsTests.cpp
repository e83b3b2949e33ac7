#include "Mosaicore/SmartScanVisuals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using mosaicore::NotificationSeverity;
using mosaicore::SmartScanBranch;
using mosaicore::SmartScanVariant;
using mosaicore::SmartScanVisuals;

TEST(SmartScanVisualsTest, VariantsAndBranches) {
  struct Case {
    const char* raw;
    std::optional<SmartScanVariant> variant;
    SmartScanBranch branch;
  };
  const std::vector<Case> cases = {
      {"smb", SmartScanVariant::smb, SmartScanBranch::none},
      {"zem", SmartScanVariant::zem, SmartScanBranch::smartScan2},
      {"vB_gilded", SmartScanVariant::korvel_vB_gilded, SmartScanBranch::smartScan2},
      {"vB_zenith", SmartScanVariant::korvel_vB_zenith, SmartScanBranch::smartScan2},
      {"vB_unison", SmartScanVariant::korvel_vB_unison, SmartScanBranch::smartScan2},
      {"vA_zenith", SmartScanVariant::korvel_vA_zenith, SmartScanBranch::smartScan2},
      {"vA_unison", SmartScanVariant::korvel_vA_unison, SmartScanBranch::smartScan2},
      {"korvel_vB_zenith", std::nullopt, {}},
      {"SMB", std::nullopt, {}},
      {"", std::nullopt, {}},
  };
  for (const auto& test : cases) {
    std::optional<SmartScanVariant> variant = foundation::fromRawValue<SmartScanVariant>(test.raw);
    EXPECT_EQ(variant, test.variant) << test.raw;
    if (variant) {
      EXPECT_EQ(mosaicore::branch(*variant), test.branch) << test.raw;
    }
  }
  EXPECT_EQ(mosaicore::droverkeys::SmartScanVariant.value, "smartscan.variant");
}

struct StepVisuals : mosaicore::SmartScanStepVisualsProvider {
  StepVisuals(NotificationSeverity issue, NotificationSeverity success) : issue(issue), success(success) {}
  NotificationSeverity issueSeverity() const override { return issue; }
  NotificationSeverity successSeverity() const override { return success; }
  std::string imageName() const override { return "step"; }
  NotificationSeverity issue, success;
};

TEST(SmartScanVisualsTest, StepColoursFollowTheSeverity) {
  const auto& theme = korvelui::Color::kouk;
  struct Case {
    NotificationSeverity severity;
    korvelui::Color color;
  };
  const std::vector<Case> cases = {
      {NotificationSeverity::success, theme.success},
      {NotificationSeverity::warning, theme.attention},
      {NotificationSeverity::alert, theme.critical},
      {NotificationSeverity::failure, theme.critical},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(StepVisuals(test.severity, NotificationSeverity::success).issueColor(), test.color);
    EXPECT_EQ(StepVisuals(NotificationSeverity::alert, test.severity).successColor(), test.color);
  }
  EXPECT_NE(theme.success, theme.attention);
  EXPECT_NE(theme.attention, theme.critical);
}

TEST(SmartScanVisualsDeathTest, InfoAndPrimaryHaveNoStepColour) {
  EXPECT_DEATH((void)StepVisuals(NotificationSeverity::info, NotificationSeverity::success).issueColor(),
               "Fatal error");
  EXPECT_DEATH((void)StepVisuals(NotificationSeverity::alert, NotificationSeverity::primary).successColor(),
               "Fatal error");
}

struct Visuals : mosaicore::SmartScanVisualsProvider {
  SmartScanVariant variant() const override { return SmartScanVariant::zem; }
  korvelui::Color backgroundColor() const override { return {}; }
  korvelui::Color accentColor() const override { return {}; }
  korvelui::Color lineColor() const override { return {}; }
  korvelui::Color passedStopColor() const override { return {}; }
  korvelui::Color waitingStopColor() const override { return {}; }
  korvelui::Color titleColor() const override { return {}; }
  korvelui::Color subtitleColor() const override { return {}; }
};

class SmartScanVisualsHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registration = SmartScanVisuals::updateEvent()->addObserver(
        {}, [this](const foundation::Unit&, const foundation::Unit&) {
          ++firings;
          std::lock_guard lock(seenMutex);
          seen.push_back(SmartScanVisuals::current());
        });
  }
  void TearDown() override {
    registration->dispose();
    SmartScanVisuals::setCurrent(nullptr);
  }

  std::atomic<int> firings{0};
  std::mutex seenMutex;  // firings may come from any thread
  std::vector<std::shared_ptr<mosaicore::SmartScanVisualsProvider>> seen;
  std::shared_ptr<toolkit::Disposable> registration;
};

TEST_F(SmartScanVisualsHolderTest, SettingAProviderFiresAndNilDoesNot) {
  auto visuals = std::make_shared<Visuals>();
  SmartScanVisuals::setCurrent(visuals);
  SmartScanVisuals::setCurrent(visuals);
  EXPECT_EQ(firings, 2);
  // Subscribers see the new provider when they are called.
  EXPECT_EQ(seen, (std::vector<std::shared_ptr<mosaicore::SmartScanVisualsProvider>>{visuals, visuals}));
  SmartScanVisuals::setCurrent(nullptr);
  EXPECT_EQ(firings, 2);
  EXPECT_EQ(SmartScanVisuals::current(), nullptr);
  SmartScanVisuals::performUpdate();  // fires without a provider too
  EXPECT_EQ(firings, 3);
}

TEST_F(SmartScanVisualsHolderTest, UpdateEventIsMadeOnceAcrossThreads) {
  auto before = SmartScanVisuals::updateEvent();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 50; ++j) {
        EXPECT_EQ(SmartScanVisuals::updateEvent(), before);
        SmartScanVisuals::performUpdate();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(firings, 200);
}

}  // namespace
