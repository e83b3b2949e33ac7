#pragma once

// Script messages: what a page's script posts to a named channel, the handlers that receive them and
// the controller of a web view configuration that keeps the handlers by channel name.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Platform/Foundation/Object.h"
#include "Platform/WebKit/WebKitTypes.h"

namespace webkit {

class WebView;
class UserContentController;

// One message a page posted: the channel's name, the body (a text as `std::string`, a number or Boolean
// as `foundation::Number`, an object as `foundation::AnyDictionary`, an array as `std::vector<std::any>`,
// null as `foundation::Null`), the frame it came from, the web view showing the page (weak) and the
// document that posted it (the view's `documentGeneration` when it was posted). A value; main thread.
struct ScriptMessage {
  std::string name;
  std::any body;
  FrameInfo frameInfo;
  std::weak_ptr<WebView> webView;
  std::uint64_t documentGeneration = 0;
};

// Receives the messages of one channel. Main thread.
class ScriptMessageHandler : public virtual foundation::Object {
 public:
  virtual void userContentController(const std::shared_ptr<UserContentController>& userContentController,
                                     const ScriptMessage& message) = 0;
};

// The script-message handlers of one configuration, by channel name; a handler is held strongly. Main
// thread.
class UserContentController : public foundation::Object, public std::enable_shared_from_this<UserContentController> {
 public:
  static std::shared_ptr<UserContentController> create() {
    return std::shared_ptr<UserContentController>(new UserContentController());
  }

  // Registers `handler` for the channel `name`, in place of an earlier one.
  void addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler, const std::string& name);
  void removeScriptMessageHandler(const std::string& name);
  std::shared_ptr<ScriptMessageHandler> handler(const std::string& name) const;

  // Hands `message` to the handler of its channel; a channel without a handler drops it.
  void deliver(const ScriptMessage& message);

 private:
  UserContentController() = default;
  std::map<std::string, std::shared_ptr<ScriptMessageHandler>> handlers_;
};

}  // namespace webkit
