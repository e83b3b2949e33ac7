#include "Platform/AppKit/AnimationDriver.h"

#include <gtest/gtest.h>

#include "Platform/AppKit/Layer.h"
#include "Platform/AppKit/View.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using appkit::AnimationContext;
using appkit::AnimationDriver;
using appkit::AnimationRecord;

class AnimationDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { AnimationDriver::shared().reset(); }
  void TearDown() override {
    AnimationDriver::shared().reset();
    dispatch::MainLoop::runUntilIdle();
  }
};

class StopRecorder : public appkit::AnimationDelegate {
 public:
  std::vector<bool> stops;
  void animationDidStop(const std::shared_ptr<appkit::Transition>&, bool finished) override {
    stops.push_back(finished);
  }
};

void fadeTo(const std::shared_ptr<appkit::View>& view, double opacity, double duration, int* completions) {
  AnimationContext::runAnimationGroup(
      [&](AnimationContext& context) {
        context.allowsImplicitAnimation = true;
        context.duration = duration;
        view->layer()->setOpacity(opacity);
      },
      [completions] { ++*completions; });
}

TEST_F(AnimationDriverTest, CompletionsComeOnTheNextTurnByDefault) {
  auto view = appkit::View::create();
  int completions = 0;
  fadeTo(view, 0.0, 0.6, &completions);
  EXPECT_EQ(completions, 0) << "never inside the call";
  EXPECT_EQ(view->layer()->opacity(), 0.0) << "the model value changes at once";
  testsupport::pumpUntil([&] { return completions == 1; });

  const auto& log = AnimationDriver::shared().log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, AnimationRecord::Kind::opacity);
  EXPECT_EQ(log[0].view.lock(), view);
  EXPECT_EQ(log[0].duration, 0.6);
  EXPECT_EQ(log[0].opacity, 0.0);
}

TEST_F(AnimationDriverTest, ManualCompletionsWaitForTheTest) {
  AnimationDriver::shared().setMode(AnimationDriver::Mode::manual);
  auto view = appkit::View::create();
  int completions = 0;
  fadeTo(view, 0.5, 1.0, &completions);
  fadeTo(view, 1.0, 1.0, &completions);
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(AnimationDriver::shared().pendingCount(), 2u);
  EXPECT_TRUE(AnimationDriver::shared().finishNext());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(AnimationDriver::shared().finishAll(), 1u);
  EXPECT_FALSE(AnimationDriver::shared().finishNext());
  EXPECT_EQ(completions, 2);
}

TEST_F(AnimationDriverTest, TimedCompletionsWaitForTheDuration) {
  AnimationDriver::shared().setMode(AnimationDriver::Mode::timed);
  auto view = appkit::View::create();
  int completions = 0;
  auto start = dispatch::DispatchTime::now();
  fadeTo(view, 0.0, 0.05, &completions);
  testsupport::pumpUntil([&] { return completions == 1; });
  EXPECT_GE(dispatch::DispatchTime::now().secondsSince(start), 0.05);
}

TEST_F(AnimationDriverTest, ChangesOutsideGroupsOrWithoutImplicitAnimationAreNotAnimated) {
  auto view = appkit::View::create();
  view->layer()->setOpacity(0.3);
  AnimationContext::runAnimationGroup([&](AnimationContext&) { view->layer()->setOpacity(0.4); });
  EXPECT_TRUE(AnimationDriver::shared().log().empty());
}

TEST_F(AnimationDriverTest, LayerTransitionReportsItsStopOnceAndUnfinishedWhenReplaced) {
  AnimationDriver::shared().setMode(AnimationDriver::Mode::manual);
  auto view = appkit::View::create();
  auto recorder = std::make_shared<StopRecorder>();
  auto push = appkit::Transition::create();
  push->type = appkit::TransitionType::push;
  push->subtype = appkit::TransitionSubtype::fromLeft;
  push->duration = 0.4;
  push->delegate = recorder;
  view->layer()->addAnimation(push, appkit::kTransitionKey);
  ASSERT_NE(view->layer()->animation(appkit::kTransitionKey), nullptr);
  EXPECT_NE(view->layer()->animation(appkit::kTransitionKey), push) << "the layer runs a copy";

  // A second transition under the same key stops the first one unfinished.
  auto fade = appkit::Transition::create();
  fade->delegate = recorder;
  view->layer()->addAnimation(fade, appkit::kTransitionKey);
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(recorder->stops, (std::vector<bool>{false}));
  EXPECT_EQ(AnimationDriver::shared().pendingCount(), 1u);

  AnimationDriver::shared().finishAll();
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(recorder->stops, (std::vector<bool>{false, true}));
  EXPECT_TRUE(view->layer()->animationKeys().empty());

  const auto& log = AnimationDriver::shared().log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, AnimationRecord::Kind::transition);
  EXPECT_EQ(log[0].type, appkit::TransitionType::push);
  EXPECT_EQ(log[0].subtype, appkit::TransitionSubtype::fromLeft);
  EXPECT_EQ(log[0].duration, 0.4);
}

}  // namespace
