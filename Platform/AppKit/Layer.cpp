#include "Platform/AppKit/Layer.h"

#include <utility>

#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace appkit {

namespace {

struct ControlPoints {
  double c1x, c1y, c2x, c2y;
};

ControlPoints pointsOf(MediaTimingFunction::Name name) {
  switch (name) {
    case MediaTimingFunction::Name::linear:
      return {0.0, 0.0, 1.0, 1.0};
    case MediaTimingFunction::Name::easeIn:
      return {0.42, 0.0, 1.0, 1.0};
    case MediaTimingFunction::Name::easeOut:
      return {0.0, 0.0, 0.58, 1.0};
    case MediaTimingFunction::Name::easeInEaseOut:
      return {0.42, 0.0, 0.58, 1.0};
    case MediaTimingFunction::Name::default_:
      return {0.25, 0.1, 0.25, 1.0};
  }
  foundation::fatalError("MediaTimingFunction: unknown name");
}

}  // namespace

MediaTimingFunction::MediaTimingFunction(Name name) : name_(name) {
  auto points = pointsOf(name);
  c1x_ = points.c1x;
  c1y_ = points.c1y;
  c2x_ = points.c2x;
  c2y_ = points.c2y;
}

MediaTimingFunction::MediaTimingFunction(double c1x, double c1y, double c2x, double c2y)
    : c1x_(c1x), c1y_(c1y), c2x_(c2x), c2y_(c2y) {}

std::pair<double, double> MediaTimingFunction::controlPoint(int index) const {
  if (index == 1) return {c1x_, c1y_};
  if (index == 2) return {c2x_, c2y_};
  foundation::fatalError("MediaTimingFunction: a control point index is 1 or 2");
}

void AnimationDelegate::animationDidStart(const std::shared_ptr<Transition>&) {}

void AnimationDelegate::animationDidStop(const std::shared_ptr<Transition>&, bool) {}

void Layer::setOpacity(double opacity) {
  dispatch::preconditionOnMainThread();
  opacity_ = opacity;
  auto* context = AnimationContext::current();
  if (context == nullptr || !context->allowsImplicitAnimation) return;
  AnimationRecord record;
  record.kind = AnimationRecord::Kind::opacity;
  record.view = view_;
  record.duration = context->duration;
  record.timingFunction = context->timingFunction;
  record.opacity = opacity;
  AnimationDriver::shared().record(std::move(record));
}

void Layer::reportStop(const std::shared_ptr<Transition>& animation, bool finished, bool later) {
  if (animation->stopped_) return;
  animation->stopped_ = true;
  auto report = [animation, finished] {
    // The transition lets go of its delegate once it has told it.
    auto delegate = std::exchange(animation->delegate, nullptr);
    if (delegate) delegate->animationDidStop(animation, finished);
  };
  if (later) {
    dispatch::DispatchQueue::main()->async(report);
  } else {
    report();
  }
}

void Layer::addAnimation(const std::shared_ptr<Transition>& animation, const std::string& key) {
  dispatch::preconditionOnMainThread();
  if (!animation) foundation::fatalError("Layer::addAnimation: no animation");
  auto running = std::shared_ptr<Transition>(new Transition(*animation));
  running->stopped_ = false;

  auto& driver = AnimationDriver::shared();
  if (auto it = animations_.find(key); it != animations_.end()) {
    auto replaced = std::move(it->second);
    animations_.erase(it);
    driver.cancel(replaced.ticket);
    reportStop(replaced.animation, false, true);
  }

  AnimationRecord record;
  record.kind = AnimationRecord::Kind::transition;
  record.view = view_;
  record.duration = running->duration;
  record.timingFunction = running->timingFunction;
  record.type = running->type;
  record.subtype = running->subtype;
  driver.record(std::move(record));

  if (running->delegate) running->delegate->animationDidStart(running);
  std::weak_ptr<Layer> weakLayer = weak_from_this();
  auto ticket = driver.schedule(running->duration, [weakLayer, running, key] {
    if (auto layer = weakLayer.lock()) {
      auto it = layer->animations_.find(key);
      if (it != layer->animations_.end() && it->second.animation == running) layer->animations_.erase(it);
    }
    reportStop(running, true, false);
  });
  animations_[key] = Running{running, ticket};
}

std::shared_ptr<Transition> Layer::animation(const std::string& key) const {
  dispatch::preconditionOnMainThread();
  auto it = animations_.find(key);
  return it == animations_.end() ? nullptr : it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const {
  dispatch::preconditionOnMainThread();
  std::vector<std::string> keys;
  for (const auto& [key, running] : animations_) keys.push_back(key);
  return keys;
}

void Layer::removeAllAnimations() {
  dispatch::preconditionOnMainThread();
  auto removed = std::exchange(animations_, {});
  for (auto& [key, running] : removed) {
    AnimationDriver::shared().cancel(running.ticket);
    reportStop(running.animation, false, true);
  }
}

Layer::~Layer() {
  // A layer that goes away stops its transitions; their delegates hear of it on the next turn.
  for (auto& [key, running] : animations_) {
    AnimationDriver::shared().cancel(running.ticket);
    reportStop(running.animation, false, true);
  }
}

}  // namespace appkit
