/*
 * Lets a screen that refused a navigation or a window's closing have it carried out later through
 * `resume`. Each context gives up its stored block or window before acting on it, so repeated
 * calls act once.
 */
#include "ModuleKit/RejectedNavigationContext.h"

#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/Precondition.h"

namespace modulekit {

void RejectedNavigationToRouteContext::resume() {
  dispatch::preconditionOnMainThread();
  // Emptied before the call, so a `resume` from inside the block does nothing.
  auto block = std::exchange(resumeBlock_, nullptr);
  if (block) block();
}

RejectedWindowCloseContext::RejectedWindowCloseContext(const std::shared_ptr<appkit::Window>& window)
    : state_(std::make_shared<State>()) {
  state_->window = window;
}

std::shared_ptr<appkit::Window> RejectedWindowCloseContext::window() const {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(state_->mutex);
  return state_->window.lock();
}

void RejectedWindowCloseContext::resume() {
  // Captures the shared state, so the context itself may be gone when this runs.
  dispatch::DispatchQueue::main()->async([state = state_] {
    std::shared_ptr<appkit::Window> window;
    {
      std::lock_guard lock(state->mutex);
      window = state->window.lock();
      state->window.reset();
    }
    // Outside the lock, because closing asks the screen again, which may call back into this
    // context.
    if (window) window->performClose();
  });
}

std::shared_ptr<RejectedNavigationContextProtocol> RejectedNavigationContext::windowCloseRejectContext(
    const std::shared_ptr<appkit::Window>& window) {
  return std::make_shared<RejectedWindowCloseContext>(window);
}

}  // namespace modulekit
