#pragma once

// What makes headless animations end: the animation driver runs animation groups and layer transitions
// and delivers their completions on the main queue on the next turn (the default), after the animation's
// duration, or only when a test says so; it keeps a log of every animation it ran. Animation contexts
// group view changes into one animation with a duration and a timing function.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/AppKit/Geometry.h"
#include "Platform/AppKit/Layer.h"

namespace appkit {

class View;

// One animation the driver ran. Plain value.
struct AnimationRecord {
  enum class Kind {
    opacity,     // an implicit opacity change inside an animation group
    transition,  // a layer transition
    frame,       // a window frame change through the window's animator
  };
  Kind kind = Kind::opacity;
  // The animated view (for a window frame: the window's content view); null once it is gone.
  std::weak_ptr<View> view;
  double duration = 0;
  std::optional<MediaTimingFunction> timingFunction;
  // Transitions only.
  std::optional<TransitionType> type;
  std::optional<TransitionSubtype> subtype;
  // Opacity changes: the new opacity.
  double opacity = 0;
  // Frame changes: the new frame.
  Rect frame;
};

// Decides when animations end and logs them; the one driver of the process. Main thread.
class AnimationDriver {
 public:
  enum class Mode {
    nextTurn,  // completions are submitted to the main queue at once and run on its next turn
    timed,     // completions run on the main queue once the animation's duration has passed
    manual,    // completions wait until `finishNext()` or `finishAll()`
  };

  static AnimationDriver& shared();

  AnimationDriver(const AnimationDriver&) = delete;
  AnimationDriver& operator=(const AnimationDriver&) = delete;

  Mode mode() const { return mode_; }
  // Applies to animations started from now on.
  void setMode(Mode mode) { mode_ = mode; }

  // Every animation started since the log was last cleared, in start order.
  const std::vector<AnimationRecord>& log() const { return log_; }
  void clearLog() { log_.clear(); }
  // Back to the next-turn mode with an empty log; waiting completions are dropped without running.
  void reset();

  // Completions scheduled and not yet run.
  std::size_t pendingCount() const { return pending_.size(); }
  // Runs the oldest waiting completion on the calling thread; answers false when none waits.
  bool finishNext();
  // Runs waiting completions, oldest first, including those they schedule, until none waits (at most
  // `limit` of them, so that animations that keep restarting cannot hang a test); answers how many ran.
  std::size_t finishAll(std::size_t limit = 10000);

  // For the platform's animating objects: logs an animation that starts now.
  void record(AnimationRecord record) { log_.push_back(std::move(record)); }
  // For the platform's animating objects: schedules the completion of an animation of `duration` seconds
  // that starts now, according to the mode. Answers a ticket for `cancel`.
  std::uint64_t schedule(double duration, std::function<void()> completion);
  // Drops a scheduled completion that has not run yet.
  void cancel(std::uint64_t ticket);

 private:
  AnimationDriver() = default;
  void fire(std::uint64_t ticket);

  Mode mode_ = Mode::nextTurn;
  std::vector<AnimationRecord> log_;
  std::uint64_t nextTicket_ = 1;
  std::uint64_t generation_ = 0;  // bumped by `reset`, so blocks queued before it do nothing
  std::map<std::uint64_t, std::function<void()>> pending_;
};

// The parameters of the animation group being set up: changes made inside `runAnimationGroup`'s block
// animate with them when implicit animation is allowed. Main thread.
class AnimationContext {
 public:
  double duration = 0.25;
  std::optional<MediaTimingFunction> timingFunction;
  bool allowsImplicitAnimation = false;

  // Runs `changes` with a new context as the current one, then schedules `completionHandler` through the
  // animation driver for the group's duration (it runs even when nothing was animated).
  static void runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                std::function<void()> completionHandler = {});
  // The context of the innermost group being set up on the main thread, or null.
  static AnimationContext* current();
};

}  // namespace appkit
