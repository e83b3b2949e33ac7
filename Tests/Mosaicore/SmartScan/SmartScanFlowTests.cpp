/*
 * Pins the small value types and defaults that the smart scan flow is built on: step identifiers
 * and their raw strings, the finished and failed answers of a process status, and the starting
 * values of the metro stop and progress screen data. The last test uses a recording delegate to
 * check that the shorter presenting calls reach the full ones with a completion that can be
 * called. Nothing here runs a scan.
 */
#include "Mosaicore/Implementation/SmartScan/SmartScanFlow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using mosaicore::SmartScanProcessStatus;
using mosaicore::SmartScanStepIdentifier;

TEST(SmartScanFlowTest, StepIdentifiersMatchRawValuesExactly) {
  struct Case {
    const char* raw;
    std::optional<SmartScanStepIdentifier> step;
  };
  // The accepted spellings are not uniform: "BrowsingPrivacy" and "CleanClutter" start with a
  // capital, "virusScan" and "zenithUpsell" do not. Matching is case-sensitive, so tidying up a
  // raw value or ignoring case would break these strings.
  const std::vector<Case> cases = {
      {"BrowsingPrivacy", SmartScanStepIdentifier::browsingPrivacy},
      {"browsingPrivacy", std::nullopt},
      {"CleanClutter", SmartScanStepIdentifier::cleanClutter},
      {"cleanClutter", std::nullopt},
      {"virusScan", SmartScanStepIdentifier::virusScan},
      {"VirusScan", std::nullopt},
      {"zenithUpsell", SmartScanStepIdentifier::zenithUpsell},
      {"", std::nullopt},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(foundation::fromRawValue<SmartScanStepIdentifier>(test.raw), test.step) << test.raw;
  }
  // The round trip also covers steps that the table above does not name, so a newly added one is
  // checked without a new row.
  for (auto step : foundation::allCases<SmartScanStepIdentifier>()) {
    EXPECT_EQ(foundation::fromRawValue<SmartScanStepIdentifier>(foundation::rawValue(step)), step);
  }
}

TEST(SmartScanFlowTest, ProcessStatusFinishedAndFailed) {
  struct Case {
    const char* what;
    SmartScanProcessStatus status;
    bool finished;
    bool failed;
  };
  // Only an explicit false verdict counts as failed. A process that finished without a verdict is
  // finished and not failed, so a caller cannot read "not failed" as success.
  const std::vector<Case> cases = {
      {"running", SmartScanProcessStatus::running{{0.5, 1, [] {}}}, false, false},
      {"waiting", SmartScanProcessStatus::waiting{}, false, false},
      {"finished, no verdict", SmartScanProcessStatus::finished{std::nullopt}, true, false},
      {"finished, success", SmartScanProcessStatus::finished{true}, true, false},
      {"finished, failure", SmartScanProcessStatus::finished{false}, true, true},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(test.status.isFinished(), test.finished) << test.what;
    EXPECT_EQ(test.status.isFailed(), test.failed) << test.what;
  }
}

TEST(SmartScanFlowTest, FreshDataStartsEmpty) {
  mosaicore::SmartScanMetroStopData stop;
  EXPECT_EQ(stop.title->get(), mosaicore::SmartScanMetroTextData("", std::nullopt));
  EXPECT_EQ(stop.subtitle->get(), mosaicore::SmartScanMetroTextData("", std::nullopt));
  EXPECT_EQ(stop.flowStatus->get(), mosaicore::SmartScanFlowStatus::waiting);
  EXPECT_TRUE(std::holds_alternative<SmartScanProcessStatus::waiting>(stop.processStatus->get().value));

  mosaicore::SmartScanStepProgressScreenData screen(modulekit::ViewControllerSetupContext("Scan/Progress", 2, nullptr));
  EXPECT_EQ(screen.category(), mosaicore::ScreenViewForScanningCategories::update);
  // The four texts sit behind pointers, and the loop reads the current value of each.
  for (const auto& text : {screen.title, screen.subtitle, screen.progressDescription, screen.currentObjectPath}) {
    EXPECT_EQ(text->get(), "");
  }
  // A progress object exists from the start, at zero, rather than a null one. The check is an
  // ASSERT because the next lines dereference it.
  ASSERT_NE(screen.progress->get(), nullptr);
  EXPECT_EQ(screen.progress->get()->progress(), 0);
  EXPECT_EQ(screen.progress->get()->duration(), 0);
  // With no title and an empty action, a fresh screen offers no button to press.
  EXPECT_EQ(screen.ctaTitle(), std::nullopt);
  EXPECT_FALSE(screen.ctaAction());
  EXPECT_EQ(screen.context().route(), "Scan/Progress");
  EXPECT_EQ(screen.context().depth(), 2);
}

// The conveniences of the step host hand the presenting methods a completion that does nothing.
TEST(SmartScanFlowTest, DelegateConveniencesPassAnEmptyCompletion) {
  // Overriding one overload hides the base class's others of the same name. The using declarations
  // bring them back; without them the shorter calls below would not compile.
  struct Delegate : mosaicore::SmartScanStepDelegate {
    using SmartScanStepDelegate::presentAsSheet;
    using SmartScanStepDelegate::presentEmptyController;
    using SmartScanStepDelegate::presentProgressScreen;
    void stepDidStart(const std::shared_ptr<mosaicore::SmartScanStepProtocol>&) override {}
    void stepDidFinish(const std::shared_ptr<mosaicore::SmartScanStepProtocol>&, std::optional<bool>) override {}
    void presentAsSheet(const std::shared_ptr<appkit::ViewController>&, Completion completion) override {
      calls.push_back("sheet");
      // Calling the completion without testing it is the point: the shorter form must supply a
      // real function that does nothing, not an empty one.
      completion();
    }
    void presentProgressScreen(const std::shared_ptr<mosaicore::SmartScanStepProtocol>&,
                               mosaicore::SmartScanTransitionType type, Completion completion) override {
      // Recording the type shows that the shorter form passes the caller's transition on instead
      // of a default.
      calls.push_back(type == mosaicore::SmartScanTransitionType::localIn ? "progress localIn" : "progress");
      completion();
    }
    void dismissSheet(const std::shared_ptr<appkit::ViewController>&) override {}
    void presentEmptyController(const std::shared_ptr<mosaicore::SmartScanStepProtocol>&,
                                Completion completion) override {
      calls.push_back("empty");
      completion();
    }
    void stepRequestsStop(const std::shared_ptr<mosaicore::SmartScanStepProtocol>&,
                          const mosaicore::SmartScanStopRequestReasons&) override {}
    void stepRequestsSkip(const std::shared_ptr<mosaicore::SmartScanStepProtocol>&) override {}
    std::vector<std::string> calls;
  };
  Delegate delegate;
  // Null controllers and steps are fine here, since the overrides ignore those arguments.
  delegate.presentAsSheet(nullptr);
  delegate.presentProgressScreen(nullptr, mosaicore::SmartScanTransitionType::localIn);
  delegate.presentEmptyController(nullptr);
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"sheet", "progress localIn", "empty"}));
}

}  // namespace
