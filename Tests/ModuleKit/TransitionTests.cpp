/*
 * Compares transitions, which pair an old and a new animation with options, against values put
 * together by hand. The builders, the presets and the ready-made transitions are checked for type,
 * direction, duration and options; animations are then converted to platform layer transitions
 * under both layout directions. Results depend on process-wide option values and on the
 * application's layout direction, so tests that change them use a fixture that puts them back. A
 * last test covers the handler that runs a completion when an animation stops.
 */
#include "ModuleKit/Transition.h"

#include <gtest/gtest.h>

#include "ModuleKit/TransitionAnimator.h"
#include "Platform/AppKit/Application.h"

namespace {

using modulekit::Animation;
using modulekit::Transition;
using modulekit::TransitionOptions;
using Function = Animation::Function;
using Subtype = Animation::Subtype;
using Type = Animation::Type;

// Restores the process-wide option values and the layout direction that a test changes.
class TransitionTest : public ::testing::Test {
 protected:
  // Runs even after a failed assertion. Without it, an emptied option or a right-to-left layout
  // would leak into later tests in the same process.
  void TearDown() override {
    Transition::Options::separateTransitions = 1;
    Transition::Options::layoutWindowIfNeeded = 2;
    appkit::Application::shared()->setUserInterfaceLayoutDirection(appkit::UserInterfaceLayoutDirection::leftToRight);
  }

  // Puts one animation into both slots with the duration exactly as given. Expected values
  // therefore state the halved duration themselves and do not depend on the builders under test.
  static Transition both(Type type, std::optional<Subtype> subtype, double duration, Function function,
                         Transition::Options options = {}) {
    Animation animation{type, subtype, duration, function};
    return Transition(animation, animation, options);
  }
};

TEST_F(TransitionTest, ReadyMadeTransitionsFollowTheCurrentOptionValues) {
  EXPECT_EQ(Transition::defaultTransition(), both(Type::fade, std::nullopt, 0.6, Function::easeInOut()));
  EXPECT_FALSE(Transition::defaultTransition().isSeparate());
  EXPECT_EQ(Transition::noTransition(), Transition(std::nullopt, std::nullopt, {}));
  auto preferences = Transition::preferences();
  // The options value 3 is 1 + 2, the separate flag and the window layout flag together, which is
  // why both queries below hold.
  EXPECT_EQ(preferences, both(Type::fade, std::nullopt, 0.15, Function::easeInOut(), 3));
  EXPECT_TRUE(preferences.isSeparate());
  EXPECT_TRUE(preferences.layoutsWindow());

  // With `separateTransitions` emptied, every transition counts as separate and the builders halve.
  Transition::Options::separateTransitions = 0;
  // The builder's 0.6 becomes 0.3 although the options themselves are still empty.
  EXPECT_EQ(Transition::defaultTransition(), both(Type::fade, std::nullopt, 0.3, Function::easeInOut()));
  EXPECT_TRUE(Transition::defaultTransition().isSeparate());
  EXPECT_EQ(Transition::preferences().old->duration, 0.15) << "the preferences transition keeps its duration";
}

TEST_F(TransitionTest, BuildersHalveTheDurationOnlyForSeparateResults) {
  const Transition::Options separate = Transition::Options::separateTransitions;
  struct Case {
    Transition built;
    Transition expected;
  };
  // Halving depends on the options of the result, not on those passed in. `crossfade` keeps the
  // separate option, so 0.6 becomes 0.3; `slideFrom` drops it, so 0.4 stays 0.4. The constructor
  // in the last row keeps it too and turns 1.0 into 0.5.
  const Case cases[] = {
      {Transition::crossfade(0.6, Function::easeInOut(), separate),
       both(Type::fade, std::nullopt, 0.3, Function::easeInOut(), separate)},
      {Transition::crossfade(0.6, Function::easeInOut()), both(Type::fade, std::nullopt, 0.6, Function::easeInOut())},
      // These take options but build transitions without any.
      {Transition::slideFrom(Subtype::right, 0.4, Function::linear(), separate),
       both(Type::push, Subtype::right, 0.4, Function::linear())},
      {Transition::moveInFrom(Subtype::top, 0.5, Function::easeIn()),
       both(Type::moveIn, Subtype::top, 0.5, Function::easeIn())},
      {Transition::revealFrom(Subtype::bottom, 0.5, Function::easeOut()),
       both(Type::reveal, Subtype::bottom, 0.5, Function::easeOut())},
      {Transition::slideForward(0.4), both(Type::push, Subtype::right, 0.4, Function::easeInOut())},
      {Transition::slideBackward(0.4, separate), both(Type::push, Subtype::left, 0.4, Function::easeInOut())},
      {Transition(Type::reveal, Subtype::left, Function::linear(), 1.0, separate),
       both(Type::reveal, Subtype::left, 0.5, Function::linear(), separate)},
  };
  // The index in the message tells which row failed, as the loop shares one line for all of them.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].built, cases[i].expected) << "case " << i;
  EXPECT_FALSE(Transition::crossfade(0.6, Function::easeInOut()).isSeparate());
  EXPECT_TRUE(Transition::crossfade(0.6, Function::easeInOut(), separate).isSeparate());
}

TEST_F(TransitionTest, PresetsPickTheFirstMemberTheyContain) {
  // The slides share a duration of 0.6 and an ease-in-out curve, so the rows below differ in the
  // edge they push from.
  auto push = [](Subtype subtype) { return both(Type::push, subtype, 0.6, Function::easeInOut()); };
  struct Case {
    TransitionOptions presets;
    Transition expected;
  };
  // Where presets are combined, a fixed precedence decides: up wins over left, and preferences
  // wins over up. A set without any preset falls back to the same fade as `crossfade`.
  const Case cases[] = {
      {TransitionOptions::slideUp | TransitionOptions::slideLeft, push(Subtype::top)},
      {TransitionOptions::slideDown, push(Subtype::bottom)},
      {TransitionOptions::slideLeft, push(Subtype::left)},
      {TransitionOptions::slideRight, push(Subtype::right)},
      {TransitionOptions::slideForward, push(Subtype::right)},
      {TransitionOptions::slideBackward, push(Subtype::left)},
      {TransitionOptions::preferences | TransitionOptions::slideUp, Transition::preferences()},
      {TransitionOptions::crossfade, both(Type::fade, std::nullopt, 0.6, Function::easeInOut())},
      {TransitionOptions{}, both(Type::fade, std::nullopt, 0.6, Function::easeInOut())},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Transition(cases[i].presets), cases[i].expected) << "case " << i;
  }
}

TEST_F(TransitionTest, LayerTransitionsSwapLeftAndRightInARightToLeftLayout) {
  using Platform = appkit::TransitionSubtype;
  struct Case {
    std::optional<Subtype> subtype;
    std::optional<Platform> leftToRight;
    std::optional<Platform> rightToLeft;
  };
  // Right and left trade places between the two columns; top, bottom and a missing subtype read
  // the same in both.
  const Case cases[] = {
      {Subtype::right, Platform::fromRight, Platform::fromLeft},
      {Subtype::left, Platform::fromLeft, Platform::fromRight},
      {Subtype::top, Platform::fromTop, Platform::fromTop},
      {Subtype::bottom, Platform::fromBottom, Platform::fromBottom},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  auto app = appkit::Application::shared();
  for (const auto& c : cases) {
    Animation animation{Type::push, c.subtype, 0.25, Function::linear()};
    // The direction is looked up when `transition()` is called, not when the animation is made, so
    // one animation object gives both answers. It must be set before each call.
    app->setUserInterfaceLayoutDirection(appkit::UserInterfaceLayoutDirection::leftToRight);
    EXPECT_EQ(animation.transition()->subtype, c.leftToRight);
    app->setUserInterfaceLayoutDirection(appkit::UserInterfaceLayoutDirection::rightToLeft);
    EXPECT_EQ(animation.transition()->subtype, c.rightToLeft);
  }
  // The layout is still right to left from the loop, which does not matter for a subtype of top.
  auto made = Animation::reveal(Subtype::top, 0.7, Function::easeIn()).transition();
  EXPECT_EQ(made->type, appkit::TransitionType::reveal);
  EXPECT_EQ(made->duration, 0.7);
  EXPECT_EQ(made->timingFunction, appkit::MediaTimingFunction(appkit::MediaTimingFunction::Name::easeIn));
  auto custom = appkit::MediaTimingFunction(0.1, 0.2, 0.3, 0.4);
  // A custom curve comes back as the platform function it was made from.
  EXPECT_EQ(Function::custom(custom).caFunction(), custom);
}

TEST(AnimationHandlerTest, CompletionRunsAtMostOnceHoweverOftenTheStopIsReported) {
  int calls = 0;
  modulekit::AnimationHandler handler([&] { ++calls; });
  auto transition = appkit::Transition::create();
  // The two reports carry different flags, yet the completion runs once in total. Afterwards the
  // handler no longer holds it, so whatever it captured can be released.
  handler.animationDidStop(transition, false);
  handler.animationDidStop(transition, true);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(handler.hasCompletion());
}

}  // namespace
