#pragma once

// How a navigator's screen change is carried out: the delegate through which an application may perform
// or choose the transition, the animator that runs it on the two screens' views, and the helpers that
// show or hide a view with an animation and resize a window to its content.

#include <functional>
#include <memory>
#include <optional>

#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/Transition.h"
#include "Platform/AppKit/Layer.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Object.h"

namespace modulekit {

class Navigator;
class ViewControllerBase;

// Lets an application choose a navigator's transitions, or perform screen changes itself. Navigators hold
// their delegate weakly. Main thread.
class NavigatorTransitionDelegate : public virtual foundation::Object {
 public:
  // The transition of a change of the given type. Default: `Transition::defaultTransition()` for all.
  virtual Transition transitionAnimation(NavigatorTransitionTypes type);
  // Answers true when the delegate itself installed `to` in the navigator and will call `completion` (when
  // one is given); false lets the navigator do the work. `from` is null for a navigator's first screen.
  // Default: does nothing and answers false.
  virtual bool performTransition(const std::shared_ptr<Navigator>& in, const std::shared_ptr<ViewControllerBase>& from,
                                 const std::shared_ptr<ViewControllerBase>& to, const Transition& transition,
                                 const std::function<void()>& completion);
};

// The delegate of one layer transition: calls its completion when the transition stops, finished or not,
// at most once however often the stop is reported. Main thread.
class AnimationHandler : public appkit::AnimationDelegate {
 public:
  explicit AnimationHandler(std::function<void()> completion) : completion_(std::move(completion)) {}

  void animationDidStop(const std::shared_ptr<appkit::Transition>& animation, bool finished) override;
  // Whether the completion is still to run.
  bool hasCompletion() const { return static_cast<bool>(completion_); }

 private:
  std::function<void()> completion_;
};

// Carries out one screen change of a navigator: lets the navigator's transition delegate perform it, or
// animates the two screens' views inside the navigator's content view itself. The navigator makes one
// per change and keeps it until the change has ended; the animator holds the navigator weakly. Main
// thread.
class MKTransitionAnimator : public foundation::Object, public std::enable_shared_from_this<MKTransitionAnimator> {
 public:
  [[nodiscard]] static std::shared_ptr<MKTransitionAnimator> create(
      const std::shared_ptr<Navigator>& navigator, std::shared_ptr<ViewControllerBase> oldViewController,
      std::shared_ptr<ViewControllerBase> newViewController);

  MKTransitionAnimator(const MKTransitionAnimator&) = delete;
  MKTransitionAnimator& operator=(const MKTransitionAnimator&) = delete;

  std::shared_ptr<Navigator> navigator() const { return navigator_.lock(); }
  const std::shared_ptr<ViewControllerBase>& oldViewController() const { return oldViewController_; }
  const std::shared_ptr<ViewControllerBase>& newViewController() const { return newViewController_; }
  const std::shared_ptr<AnimationHandler>& oldAnimationHandler() const { return oldAnimationHandler_; }
  const std::shared_ptr<AnimationHandler>& newAnimationHandler() const { return newAnimationHandler_; }

  // Runs the transition; `completion` is called once the new screen is in place (by the transition
  // delegate when it performs the change). In separate mode the old view leaves first; then the new view
  // is put in the container, the window resizes to it when the transition asks for that, and the new view
  // enters. In simultaneous mode the new view is put in the container and both animate at once; the old
  // view is removed when the new one has entered. The owner may let go of the animator from `completion`,
  // also when the change ends before `run` returns: nothing touches the animator after that.
  void run(const Transition& transition, std::function<void()> completion);

 private:
  MKTransitionAnimator(const std::shared_ptr<Navigator>& navigator,
                       std::shared_ptr<ViewControllerBase> oldViewController,
                       std::shared_ptr<ViewControllerBase> newViewController);

  std::weak_ptr<Navigator> navigator_;
  std::shared_ptr<ViewControllerBase> oldViewController_;
  std::shared_ptr<ViewControllerBase> newViewController_;
  std::shared_ptr<AnimationHandler> oldAnimationHandler_;
  std::shared_ptr<AnimationHandler> newAnimationHandler_;
};

// Hides (`hidden` true) or shows the view with the animation, then calls `completion`. Without an
// animation the change and the completion happen at once. A fade animates the layer's opacity in two
// animation groups; any other animation is a layer transition whose handler is returned.
std::shared_ptr<AnimationHandler> animateVisibility(const std::shared_ptr<appkit::View>& view,
                                                    const std::optional<Animation>& animation, bool hidden,
                                                    std::function<void()> completion);

// Resizes the window, animated, to the frame its layout gives it now, then runs `continuation`; at once
// when the size does not change.
void resizeWindowToFitContent(const std::shared_ptr<appkit::Window>& window, std::function<void()> continuation);

namespace detail {
// Pins `view`, a subview of `container`, to the container's four edges ("H:|[view]|" and "V:|[view]|").
void pinToEdges(const std::shared_ptr<appkit::View>& container, const std::shared_ptr<appkit::View>& view);
}  // namespace detail

}  // namespace modulekit
