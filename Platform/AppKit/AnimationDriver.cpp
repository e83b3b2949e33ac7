#include "Platform/AppKit/AnimationDriver.h"

#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/Precondition.h"

namespace appkit {

namespace {

// The groups being set up on the main thread, innermost last.
std::vector<AnimationContext*>& contextStack() {
  static std::vector<AnimationContext*> stack;
  return stack;
}

}  // namespace

AnimationDriver& AnimationDriver::shared() {
  // Never destroyed: completions may still be queued while the process exits.
  static auto* driver = new AnimationDriver();
  return *driver;
}

void AnimationDriver::reset() {
  dispatch::preconditionOnMainThread();
  mode_ = Mode::nextTurn;
  log_.clear();
  ++generation_;
  // Dropped outside the map: a completion's captures may start or cancel animations when released.
  auto dropped = std::exchange(pending_, {});
  dropped.clear();
}

std::uint64_t AnimationDriver::schedule(double duration, std::function<void()> completion) {
  dispatch::preconditionOnMainThread();
  auto ticket = nextTicket_++;
  pending_.emplace(ticket, std::move(completion));
  auto generation = generation_;
  auto block = [this, ticket, generation] {
    if (generation == generation_) fire(ticket);
  };
  switch (mode_) {
    case Mode::nextTurn:
      dispatch::DispatchQueue::main()->async(block);
      break;
    case Mode::timed:
      dispatch::DispatchQueue::main()->asyncAfter(dispatch::DispatchTime::now() + duration, block);
      break;
    case Mode::manual:
      break;
  }
  return ticket;
}

void AnimationDriver::cancel(std::uint64_t ticket) {
  dispatch::preconditionOnMainThread();
  auto it = pending_.find(ticket);
  if (it == pending_.end()) return;
  auto completion = std::move(it->second);
  pending_.erase(it);
}

void AnimationDriver::fire(std::uint64_t ticket) {
  auto it = pending_.find(ticket);
  if (it == pending_.end()) return;
  auto completion = std::move(it->second);
  pending_.erase(it);
  if (completion) completion();
}

bool AnimationDriver::finishNext() {
  dispatch::preconditionOnMainThread();
  if (pending_.empty()) return false;
  fire(pending_.begin()->first);
  return true;
}

std::size_t AnimationDriver::finishAll(std::size_t limit) {
  dispatch::preconditionOnMainThread();
  std::size_t ran = 0;
  while (ran < limit && finishNext()) ++ran;
  return ran;
}

void AnimationContext::runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                         std::function<void()> completionHandler) {
  dispatch::preconditionOnMainThread();
  AnimationContext context;
  auto& stack = contextStack();
  stack.push_back(&context);
  struct Pop {
    std::vector<AnimationContext*>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{stack};
  if (changes) changes(context);
  AnimationDriver::shared().schedule(context.duration, std::move(completionHandler));
}

AnimationContext* AnimationContext::current() {
  auto& stack = contextStack();
  return stack.empty() ? nullptr : stack.back();
}

}  // namespace appkit
