#pragma once

// The layers behind layer-backed views: their opacity and the keyed transitions running on them, with
// the timing functions and the delegate through which a transition reports that it stopped. Headless:
// nothing is drawn; the animation driver decides when a transition ends.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Object.h"

namespace appkit {

class View;

// A pacing curve given by the two inner control points of a cubic Bézier from (0, 0) to (1, 1); the
// named curves are the platform's usual ones. Plain value; any thread.
class MediaTimingFunction {
 public:
  enum class Name { linear, easeIn, easeOut, easeInEaseOut, default_ };

  explicit MediaTimingFunction(Name name);
  MediaTimingFunction(double c1x, double c1y, double c2x, double c2y);

  // The name the function was made with, none for a custom curve.
  const std::optional<Name>& name() const { return name_; }
  // Control point 1 or 2 (index 1 or 2) as {x, y}.
  std::pair<double, double> controlPoint(int index) const;

  // Functions with the same control points are the same curve, whatever their names.
  friend bool operator==(const MediaTimingFunction& a, const MediaTimingFunction& b) {
    return a.c1x_ == b.c1x_ && a.c1y_ == b.c1y_ && a.c2x_ == b.c2x_ && a.c2y_ == b.c2y_;
  }

 private:
  std::optional<Name> name_;
  double c1x_, c1y_, c2x_, c2y_;
};

// The kind of a layer transition.
enum class TransitionType { fade, moveIn, push, reveal };
// The edge a layer transition comes from.
enum class TransitionSubtype { fromRight, fromLeft, fromTop, fromBottom };

class Transition;

// Told when a layer transition starts and stops. Main thread.
class AnimationDelegate : public virtual foundation::Object {
 public:
  virtual void animationDidStart(const std::shared_ptr<Transition>& animation);
  // `finished` is false when the transition was removed before its end (replaced under its key, or its
  // layer went away).
  virtual void animationDidStop(const std::shared_ptr<Transition>& animation, bool finished);
};

// A transition animation that animates the next change of a layer's content (showing or hiding its view)
// when it is added to the layer. Holds its delegate strongly until it has stopped. Main thread.
class Transition : public virtual foundation::Object {
 public:
  [[nodiscard]] static std::shared_ptr<Transition> create() { return std::shared_ptr<Transition>(new Transition()); }

  double duration = 0.25;
  std::optional<MediaTimingFunction> timingFunction;
  TransitionType type = TransitionType::fade;
  std::optional<TransitionSubtype> subtype;
  std::shared_ptr<AnimationDelegate> delegate;

 private:
  friend class Layer;
  Transition() = default;
  Transition(const Transition&) = default;
  bool stopped_ = false;
};

// The platform's key for the transition that animates a layer's content change.
inline const std::string kTransitionKey = "transition";

// The layer of one view: its opacity and the transitions running on it by key. Owned by its view. Main
// thread.
class Layer : public virtual foundation::Object, public std::enable_shared_from_this<Layer> {
 public:
  // The view the layer belongs to, or null once it is gone.
  std::shared_ptr<View> view() const { return view_.lock(); }

  double opacity() const { return opacity_; }
  // Inside an animation group that allows implicit animation the change is animated (and logged by the
  // animation driver) with the group's duration and timing function.
  void setOpacity(double opacity);

  // Starts a copy of `animation` under `key` (the copy is what the delegate is later given). A transition
  // already running under the key is removed and reports that it stopped unfinished.
  void addAnimation(const std::shared_ptr<Transition>& animation, const std::string& key);
  // The transition running under `key`, or null.
  std::shared_ptr<Transition> animation(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  // Stops every running transition unfinished.
  void removeAllAnimations();

  ~Layer() override;

 private:
  friend class View;
  explicit Layer(const std::shared_ptr<View>& view) : view_(view) {}
  struct Running {
    std::shared_ptr<Transition> animation;
    std::uint64_t ticket = 0;
  };
  static void reportStop(const std::shared_ptr<Transition>& animation, bool finished, bool later);

  std::weak_ptr<View> view_;
  double opacity_ = 1.0;
  std::map<std::string, Running> animations_;
};

}  // namespace appkit
