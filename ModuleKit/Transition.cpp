#include "ModuleKit/Transition.h"

#include <array>

#include "Platform/AppKit/Application.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace modulekit {

namespace {

// The divisor of a builder's duration, by whether the resulting transition runs in separate mode: each
// side then gets half of it.
constexpr std::array<double, 2> kDurationDivisors{1.0, 2.0};

double sideDuration(double duration, Transition::Options resulting) {
  return duration / kDurationDivisors[resulting.contains(Transition::Options::separateTransitions) ? 1 : 0];
}

Transition sameOnBothSides(Animation::Type type, std::optional<Animation::Subtype> subtype, double duration,
                           Animation::Function function, Transition::Options options) {
  Animation animation{type, subtype, sideDuration(duration, options), function};
  return Transition(animation, animation, options);
}

appkit::TransitionType platformType(Animation::Type type) {
  switch (type) {
    case Animation::Type::fade:
      return appkit::TransitionType::fade;
    case Animation::Type::moveIn:
      return appkit::TransitionType::moveIn;
    case Animation::Type::push:
      return appkit::TransitionType::push;
    case Animation::Type::reveal:
      return appkit::TransitionType::reveal;
  }
  foundation::fatalError("Animation: unknown type");
}

appkit::TransitionSubtype platformSubtype(Animation::Subtype subtype, bool rightToLeft) {
  switch (subtype) {
    case Animation::Subtype::right:
      return rightToLeft ? appkit::TransitionSubtype::fromLeft : appkit::TransitionSubtype::fromRight;
    case Animation::Subtype::left:
      return rightToLeft ? appkit::TransitionSubtype::fromRight : appkit::TransitionSubtype::fromLeft;
    case Animation::Subtype::top:
      return appkit::TransitionSubtype::fromTop;
    case Animation::Subtype::bottom:
      return appkit::TransitionSubtype::fromBottom;
  }
  foundation::fatalError("Animation: unknown subtype");
}

}  // namespace

appkit::MediaTimingFunction Animation::Function::caFunction() const {
  using Name = appkit::MediaTimingFunction::Name;
  switch (kind_) {
    case Kind::custom:
      return *custom_;
    case Kind::linear:
      return appkit::MediaTimingFunction(Name::linear);
    case Kind::easeIn:
      return appkit::MediaTimingFunction(Name::easeIn);
    case Kind::easeOut:
      return appkit::MediaTimingFunction(Name::easeOut);
    case Kind::easeInOut:
      return appkit::MediaTimingFunction(Name::easeInEaseOut);
  }
  foundation::fatalError("Animation::Function: unknown kind");
}

std::shared_ptr<appkit::Transition> Animation::transition() const {
  dispatch::preconditionOnMainThread();
  auto result = appkit::Transition::create();
  result->duration = duration;
  result->timingFunction = function.caFunction();
  result->type = platformType(type);
  if (subtype) {
    bool rightToLeft = appkit::Application::shared()->userInterfaceLayoutDirection() ==
                       appkit::UserInterfaceLayoutDirection::rightToLeft;
    result->subtype = platformSubtype(*subtype, rightToLeft);
  }
  return result;
}

Transition::Transition(Animation::Type type, std::optional<Animation::Subtype> subtype, Animation::Function function,
                       double layoutDuration, Options options)
    : Transition(sameOnBothSides(type, subtype, layoutDuration, function, options)) {}

Transition::Transition(TransitionOptions presets) : Transition(defaultTransition()) {
  using Subtype = Animation::Subtype;
  if (presets.contains(TransitionOptions::preferences)) {
    *this = preferences();
    return;
  }
  const std::array<std::pair<TransitionOptions, Subtype>, 6> slides{{
      {TransitionOptions::slideUp, Subtype::top},
      {TransitionOptions::slideDown, Subtype::bottom},
      {TransitionOptions::slideLeft, Subtype::left},
      {TransitionOptions::slideRight, Subtype::right},
      {TransitionOptions::slideForward, Subtype::right},
      {TransitionOptions::slideBackward, Subtype::left},
  }};
  for (const auto& [member, subtype] : slides) {
    if (presets.contains(member)) {
      *this = sameOnBothSides(Animation::Type::push, subtype, 0.6, Animation::Function::easeInOut(), {});
      return;
    }
  }
  *this = sameOnBothSides(Animation::Type::fade, std::nullopt, 0.6, Animation::Function::easeInOut(), {});
}

Transition Transition::defaultTransition() {
  return sameOnBothSides(Animation::Type::fade, std::nullopt, 0.6, Animation::Function::easeInOut(), {});
}

Transition Transition::noTransition() { return Transition(std::nullopt, std::nullopt, {}); }

Transition Transition::preferences() {
  Animation fade{Animation::Type::fade, std::nullopt, 0.15, Animation::Function::easeInOut()};
  return Transition(fade, fade, Options::separateTransitions | Options::layoutWindowIfNeeded);
}

Transition Transition::crossfade(double duration, Animation::Function function, Options options) {
  return sameOnBothSides(Animation::Type::fade, std::nullopt, duration, function, options);
}

Transition Transition::moveInFrom(Animation::Subtype subtype, double duration, Animation::Function function, Options) {
  return sameOnBothSides(Animation::Type::moveIn, subtype, duration, function, {});
}

Transition Transition::slideFrom(Animation::Subtype subtype, double duration, Animation::Function function, Options) {
  return sameOnBothSides(Animation::Type::push, subtype, duration, function, {});
}

Transition Transition::revealFrom(Animation::Subtype subtype, double duration, Animation::Function function, Options) {
  return sameOnBothSides(Animation::Type::reveal, subtype, duration, function, {});
}

Transition Transition::slideForward(double duration, Options) {
  return sameOnBothSides(Animation::Type::push, Animation::Subtype::right, duration, Animation::Function::easeInOut(),
                         {});
}

Transition Transition::slideBackward(double duration, Options) {
  return sameOnBothSides(Animation::Type::push, Animation::Subtype::left, duration, Animation::Function::easeInOut(),
                         {});
}

}  // namespace modulekit
