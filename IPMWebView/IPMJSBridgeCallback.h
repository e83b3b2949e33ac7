#pragma once

// The answer channel of one page message: it turns a value into a script that calls the page's callback
// (or dispatches a window event named after the function) and evaluates it in the web view that sent the
// message.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Object.h"
#include "Platform/WebKit/WebView.h"

namespace ipmwebview {

// Answers one page message. The web view is held weakly; an answer is dropped when the view is gone or
// shows another document than the one that posted the message (the engine checks that where the
// answer runs). Main thread.
class IPMJSBridgeCallback : public foundation::Object {
 public:
  // `callback` is the page's expression to call with the answer; without one the answer is a window
  // event named `function`. `requestId` absent reads as the empty text. `documentGeneration` names the
  // document that posted the message; without it, the document the view shows now.
  static std::shared_ptr<IPMJSBridgeCallback> initForFunction(
      const std::string& function, const std::optional<std::string>& callback,
      const std::optional<std::string>& requestId, const std::shared_ptr<webkit::WebView>& view,
      std::optional<std::uint64_t> documentGeneration = std::nullopt);

  std::shared_ptr<webkit::WebView> ipmView() const { return ipmView_.lock(); }
  const std::string& callbackName() const { return callbackName_; }
  const std::string& stringDataCallbackName() const { return stringDataCallbackName_; }
  const std::string& requestId() const { return requestId_; }

  // Answers "{}".
  void execute();
  // Answers `value` as JSON (a value that cannot be written as JSON answers null).
  void executeWithData(const std::any& value);
  // Answers a JSON text the page parses.
  void executeWithDataString(const std::string& json);
  // The same three, with the text handed to the page unparsed.
  void executeStringCallback();
  void executeStringCallbackWithData(const std::any& value);
  void executeStringCallbackWithDataString(const std::string& json);

  // The script that answers `json` through `callbackExpression`.
  std::string answerScript(const std::string& callbackExpression, const std::string& json) const;

 private:
  IPMJSBridgeCallback() = default;
  void evaluate(const std::string& callbackExpression, const std::string& json);

  std::weak_ptr<webkit::WebView> ipmView_;
  std::uint64_t documentGeneration_ = 0;
  std::string callbackName_;
  std::string stringDataCallbackName_;
  std::string requestId_;
};

// The JSON text of `value` with top-level fragments allowed; "null" for a value JSON cannot hold.
std::string jsonFragment(const std::any& value);

}  // namespace ipmwebview
