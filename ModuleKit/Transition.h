#pragma once

// How a navigator window animates a change of screen: an animation for the outgoing screen, one for the
// incoming screen, and options that say whether they run together or one after the other and whether the
// window resizes to the new screen in between; with the ready-made transitions and the presets callers of
// the navigation functions choose from.

#include <cstddef>
#include <memory>
#include <optional>

#include "Platform/AppKit/Layer.h"

namespace modulekit {

// One side of a transition: a kind of animation, the edge it comes from, its length and its pacing. Plain
// value; main thread (making a layer transition reads the application's layout direction).
struct Animation {
  enum class Type { fade, moveIn, push, reveal };
  enum class Subtype { right, left, top, bottom };

  // The pacing of an animation: one of the named curves or a custom platform curve. Plain value.
  class Function {
   public:
    enum class Kind { custom, linear, easeIn, easeOut, easeInOut };

    static Function custom(appkit::MediaTimingFunction function) { return Function(Kind::custom, function); }
    static Function linear() { return Function(Kind::linear, std::nullopt); }
    static Function easeIn() { return Function(Kind::easeIn, std::nullopt); }
    static Function easeOut() { return Function(Kind::easeOut, std::nullopt); }
    static Function easeInOut() { return Function(Kind::easeInOut, std::nullopt); }

    Kind kind() const { return kind_; }
    // The platform timing function: the named curve, or the carried one for `custom`.
    appkit::MediaTimingFunction caFunction() const;

    friend bool operator==(const Function&, const Function&) = default;

   private:
    Function(Kind kind, std::optional<appkit::MediaTimingFunction> custom) : kind_(kind), custom_(custom) {}
    Kind kind_;
    std::optional<appkit::MediaTimingFunction> custom_;
  };

  Type type = Type::fade;
  std::optional<Subtype> subtype;
  double duration = 0;
  Function function = Function::easeInOut();

  // A new layer transition with this animation's duration, timing function, type and subtype; the subtypes
  // `right` and `left` swap edges while the application lays its interface out from right to left.
  std::shared_ptr<appkit::Transition> transition() const;

  static Animation fade(double duration, Function function) { return {Type::fade, std::nullopt, duration, function}; }
  static Animation moveIn(Subtype subtype, double duration, Function function) {
    return {Type::moveIn, subtype, duration, function};
  }
  static Animation push(Subtype subtype, double duration, Function function) {
    return {Type::push, subtype, duration, function};
  }
  static Animation reveal(Subtype subtype, double duration, Function function) {
    return {Type::reveal, subtype, duration, function};
  }

  friend bool operator==(const Animation&, const Animation&) = default;
};

// The preset transitions callers of the navigation functions name. An option set whose members are
// process-wide values an application may reassign (on the main thread) before it navigates.
struct TransitionOptions {
  std::size_t rawValue = 0;

  static TransitionOptions crossfade;
  static TransitionOptions slideUp;
  static TransitionOptions slideDown;
  static TransitionOptions slideLeft;
  static TransitionOptions slideRight;
  static TransitionOptions slideForward;
  static TransitionOptions slideBackward;
  static TransitionOptions preferences;

  // True when every bit of `member` is set.
  bool contains(TransitionOptions member) const { return (rawValue & member.rawValue) == member.rawValue; }
  friend TransitionOptions operator|(TransitionOptions a, TransitionOptions b) { return {a.rawValue | b.rawValue}; }
  friend TransitionOptions operator&(TransitionOptions a, TransitionOptions b) { return {a.rawValue & b.rawValue}; }
  friend bool operator==(const TransitionOptions&, const TransitionOptions&) = default;
};

inline TransitionOptions TransitionOptions::crossfade{1};
inline TransitionOptions TransitionOptions::slideUp{2};
inline TransitionOptions TransitionOptions::slideDown{4};
inline TransitionOptions TransitionOptions::slideLeft{8};
inline TransitionOptions TransitionOptions::slideRight{16};
inline TransitionOptions TransitionOptions::slideForward{32};
inline TransitionOptions TransitionOptions::slideBackward{64};
inline TransitionOptions TransitionOptions::preferences{128};

// A screen change's animations: how the old screen leaves, how the new one enters, and how the two are
// run. Plain value; main thread (the builders read the process-wide option values).
struct Transition {
  // How the two animations run. An option set whose members are process-wide values an application may
  // reassign (on the main thread); a transition is in a mode when its options hold every bit of the
  // member's current value.
  struct Options {
    // Spelled out rather than defaulted in place: the transition's builders default their options to the
    // empty set while this type is still being declared.
    constexpr Options() : rawValue(0) {}
    constexpr Options(std::size_t rawValue) : rawValue(rawValue) {}  // NOLINT(google-explicit-constructor)

    std::size_t rawValue;

    // The old screen leaves first, the new one enters afterwards.
    static Options separateTransitions;
    // Between the two, the window resizes (animated) to fit the new screen.
    static Options layoutWindowIfNeeded;

    bool contains(Options member) const { return (rawValue & member.rawValue) == member.rawValue; }
    friend Options operator|(Options a, Options b) { return {a.rawValue | b.rawValue}; }
    friend Options operator&(Options a, Options b) { return {a.rawValue & b.rawValue}; }
    friend bool operator==(const Options&, const Options&) = default;
  };

  std::optional<Animation> old;
  std::optional<Animation> new_;
  Options options;

  Transition(std::optional<Animation> old, std::optional<Animation> new_, Options options)
      : old(std::move(old)), new_(std::move(new_)), options(options) {}
  // The same animation on both sides, its duration halved when the options make the transition run in
  // separate mode.
  Transition(Animation::Type type, std::optional<Animation::Subtype> subtype, Animation::Function function,
             double layoutDuration, Options options);
  // The preset named by the first member `options` contains, in the order preferences, slide up, down,
  // left, right, forward, backward; a fade for anything else (cross-fade and the empty set included).
  explicit Transition(TransitionOptions options);

  // A 0.6 s fade on both sides, run together (0.3 s each, one after the other, while
  // `separateTransitions` is the empty set).
  static Transition defaultTransition();
  // No animation: the screens change at once.
  static Transition noTransition();
  // A 0.15 s fade on each side, one after the other, with the window resizing in between.
  static Transition preferences();

  static Transition crossfade(double duration, Animation::Function function, Options options = {});
  // The following builders take options for symmetry with `crossfade` but make transitions without any.
  static Transition moveInFrom(Animation::Subtype subtype, double duration, Animation::Function function,
                               Options options = {});
  static Transition slideFrom(Animation::Subtype subtype, double duration, Animation::Function function,
                              Options options = {});
  static Transition revealFrom(Animation::Subtype subtype, double duration, Animation::Function function,
                               Options options = {});
  static Transition slideForward(double duration, Options options = {});
  static Transition slideBackward(double duration, Options options = {});

  // Whether the options hold every bit of the current `separateTransitions` (resp. `layoutWindowIfNeeded`).
  bool isSeparate() const { return options.contains(Options::separateTransitions); }
  bool layoutsWindow() const { return options.contains(Options::layoutWindowIfNeeded); }

  friend bool operator==(const Transition&, const Transition&) = default;
};

inline Transition::Options Transition::Options::separateTransitions{1};
inline Transition::Options Transition::Options::layoutWindowIfNeeded{2};

}  // namespace modulekit
