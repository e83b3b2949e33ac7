#include "ModuleKit/TransitionAnimator.h"

#include <utility>

#include "ModuleKit/Navigator.h"
#include "ModuleKit/ViewControllerBase.h"
#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace modulekit {

namespace {

// The length of the group that puts a fading view at its start opacity: long enough to be an animation
// of its own, too short to be seen.
constexpr double kFadeStartDuration = 0.00001;

void fade(const std::shared_ptr<appkit::View>& view, const Animation& animation, bool hidden,
          std::function<void()> completion) {
  if (!hidden) view->setHidden(false);
  double start = hidden ? 1.0 : 0.0;
  double end = hidden ? 0.0 : 1.0;
  appkit::AnimationContext::runAnimationGroup(
      [&](appkit::AnimationContext& context) {
        context.allowsImplicitAnimation = true;
        context.duration = kFadeStartDuration;
        view->layer()->setOpacity(start);
      },
      [view, animation, hidden, end, completion = std::move(completion)]() mutable {
        appkit::AnimationContext::runAnimationGroup(
            [&](appkit::AnimationContext& context) {
              context.allowsImplicitAnimation = true;
              context.duration = animation.duration;
              context.timingFunction = animation.function.caFunction();
              view->layer()->setOpacity(end);
            },
            [view, hidden, completion = std::move(completion)] {
              view->setHidden(hidden);
              view->layer()->setOpacity(1.0);
              if (completion) completion();
            });
      });
}

}  // namespace

Transition NavigatorTransitionDelegate::transitionAnimation(NavigatorTransitionTypes) {
  return Transition::defaultTransition();
}

bool NavigatorTransitionDelegate::performTransition(const std::shared_ptr<Navigator>&,
                                                    const std::shared_ptr<ViewControllerBase>&,
                                                    const std::shared_ptr<ViewControllerBase>&, const Transition&,
                                                    const std::function<void()>&) {
  return false;
}

void AnimationHandler::animationDidStop(const std::shared_ptr<appkit::Transition>&, bool) {
  auto completion = std::exchange(completion_, nullptr);
  if (completion) completion();
}

std::shared_ptr<AnimationHandler> animateVisibility(const std::shared_ptr<appkit::View>& view,
                                                    const std::optional<Animation>& animation, bool hidden,
                                                    std::function<void()> completion) {
  if (!animation) {
    view->setHidden(hidden);
    if (completion) completion();
    return nullptr;
  }
  if (animation->type == Animation::Type::fade) {
    fade(view, *animation, hidden, std::move(completion));
    return nullptr;
  }
  auto transition = animation->transition();
  auto handler = std::make_shared<AnimationHandler>(std::move(completion));
  transition->delegate = handler;
  view->layer()->addAnimation(transition, appkit::kTransitionKey);
  view->setHidden(hidden);
  return handler;
}

void resizeWindowToFitContent(const std::shared_ptr<appkit::Window>& window, std::function<void()> continuation) {
  auto remembered = window->frame();
  window->layoutIfNeeded();
  auto fitted = window->frame();
  window->setFrame(remembered, false);
  auto contentView = window->contentView();
  if (contentView) contentView->layoutSubtreeIfNeeded();
  if (fitted.size == remembered.size) {
    if (continuation) continuation();
    return;
  }
  appkit::AnimationContext::runAnimationGroup(
      [&](appkit::AnimationContext&) {
        if (contentView) contentView->layoutSubtreeIfNeeded();
        window->animator().setFrame(fitted, false);
      },
      std::move(continuation));
}

namespace detail {

void pinToEdges(const std::shared_ptr<appkit::View>& container, const std::shared_ptr<appkit::View>& view) {
  std::map<std::string, std::shared_ptr<appkit::View>> views{{"view", view}};
  container->addConstraints(appkit::LayoutConstraint::constraints("H:|[view]|", views));
  container->addConstraints(appkit::LayoutConstraint::constraints("V:|[view]|", views));
}

}  // namespace detail

MKTransitionAnimator::MKTransitionAnimator(const std::shared_ptr<Navigator>& navigator,
                                           std::shared_ptr<ViewControllerBase> oldViewController,
                                           std::shared_ptr<ViewControllerBase> newViewController)
    : navigator_(navigator),
      oldViewController_(std::move(oldViewController)),
      newViewController_(std::move(newViewController)) {}

std::shared_ptr<MKTransitionAnimator> MKTransitionAnimator::create(
    const std::shared_ptr<Navigator>& navigator, std::shared_ptr<ViewControllerBase> oldViewController,
    std::shared_ptr<ViewControllerBase> newViewController) {
  dispatch::preconditionOnMainThread();
  if (!navigator || !oldViewController || !newViewController) {
    foundation::fatalError("MKTransitionAnimator needs a navigator and both screens");
  }
  return std::shared_ptr<MKTransitionAnimator>(
      new MKTransitionAnimator(navigator, std::move(oldViewController), std::move(newViewController)));
}

void MKTransitionAnimator::run(const Transition& transition, std::function<void()> completion) {
  dispatch::preconditionOnMainThread();
  auto navigator = navigator_.lock();
  if (!navigator) return;
  // The completion may let go of the animator, also before a step below returns (a change without
  // animations ends at once). So nothing here reaches the animator except through `weakSelf`, and every
  // step works on its own copies of the screens and of the transition.
  std::weak_ptr<MKTransitionAnimator> weakSelf = weak_from_this();
  const auto oldViewController = oldViewController_;
  const auto newViewController = newViewController_;
  const Transition change = transition;
  auto finish = [weakSelf, completion = std::move(completion)] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (completion) completion();
  };
  // Keeps a handler a step returned, unless the animator is gone by then.
  auto keep = [weakSelf](std::shared_ptr<AnimationHandler> MKTransitionAnimator::*slot,
                         std::shared_ptr<AnimationHandler> handler) {
    if (auto self = weakSelf.lock()) (*self).*slot = std::move(handler);
  };

  if (auto delegate = navigator->transitionDelegate()) {
    if (delegate->performTransition(navigator, oldViewController, newViewController, change, finish)) return;
  }

  auto oldView = oldViewController->view();
  auto newView = newViewController->view();
  auto content = navigator->contentModuleController();
  if (!content) foundation::fatalError("Navigator " + navigator->navigatorID() + " has no content module controller");
  auto container = content->view();
  oldView->setWantsLayer(true);
  newView->setWantsLayer(true);

  if (change.isSeparate()) {
    newView->setHidden(true);
    auto enter = [weakSelf, change, newView, finish, keep] {
      if (weakSelf.expired()) return;
      keep(&MKTransitionAnimator::newAnimationHandler_, animateVisibility(newView, change.new_, false, finish));
    };
    keep(&MKTransitionAnimator::oldAnimationHandler_,
         animateVisibility(oldView, change.old, true, [weakSelf, change, oldView, newView, container, enter] {
           if (weakSelf.expired()) return;
           oldView->removeFromSuperview();
           container->addSubview(newView);
           detail::pinToEdges(container, newView);
           newView->layoutSubtreeIfNeeded();
           // The window fits the new screen only now that the new screen is in the container.
           auto window = container->window();
           if (change.layoutsWindow() && window) {
             resizeWindowToFitContent(window, [weakSelf, newView, enter] {
               if (weakSelf.expired()) return;
               newView->setFrame(appkit::Rect::zero());
               newView->layoutSubtreeIfNeeded();
               enter();
             });
           } else {
             enter();
           }
         }));
  } else {
    container->addSubview(newView);
    detail::pinToEdges(container, newView);
    container->layoutSubtreeIfNeeded();
    keep(&MKTransitionAnimator::oldAnimationHandler_, animateVisibility(oldView, change.old, true, nullptr));
    keep(&MKTransitionAnimator::newAnimationHandler_, animateVisibility(newView, change.new_, false, [oldView, finish] {
      oldView->removeFromSuperview();
      finish();
    }));
  }
}

}  // namespace modulekit
