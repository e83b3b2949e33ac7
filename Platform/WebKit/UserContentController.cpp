#include "Platform/WebKit/UserContentController.h"

#include "Platform/Dispatch/Precondition.h"

namespace webkit {

void UserContentController::addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler,
                                                    const std::string& name) {
  dispatch::preconditionOnMainThread();
  if (!handler) return;
  handlers_[name] = std::move(handler);
}

void UserContentController::removeScriptMessageHandler(const std::string& name) {
  dispatch::preconditionOnMainThread();
  handlers_.erase(name);
}

std::shared_ptr<ScriptMessageHandler> UserContentController::handler(const std::string& name) const {
  dispatch::preconditionOnMainThread();
  auto found = handlers_.find(name);
  return found == handlers_.end() ? nullptr : found->second;
}

void UserContentController::deliver(const ScriptMessage& message) {
  dispatch::preconditionOnMainThread();
  // Held across the call: a handler may unregister itself.
  if (auto receiver = handler(message.name)) receiver->userContentController(shared_from_this(), message);
}

}  // namespace webkit
