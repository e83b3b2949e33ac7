#include "IPMWebView/IPMJSBridgeCallback.h"

#include "IPMWebView/Detail/ScriptText.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/JSON.h"

namespace ipmwebview {

namespace {

std::string eventTemplate(const std::string& function, bool parsed) {
  // The function name comes from the export table, never from the page.
  return "(function(reqId, json) { var event = new CustomEvent('" + function +
         "', { detail: { data: " + (parsed ? "JSON.parse(json)" : "json") +
         ", id: reqId } }); window.dispatchEvent(event);})";
}

}  // namespace

std::string jsonFragment(const std::any& value) {
  try {
    return foundation::serializeJSON(foundation::toJSON(value));
  } catch (const foundation::Error&) {
    return "null";
  }
}

std::shared_ptr<IPMJSBridgeCallback> IPMJSBridgeCallback::initForFunction(
    const std::string& function, const std::optional<std::string>& callback,
    const std::optional<std::string>& requestId, const std::shared_ptr<webkit::WebView>& view,
    std::optional<std::uint64_t> documentGeneration) {
  dispatch::preconditionOnMainThread();
  auto channel = std::shared_ptr<IPMJSBridgeCallback>(new IPMJSBridgeCallback());
  channel->ipmView_ = view;
  if (view) channel->documentGeneration_ = documentGeneration.value_or(view->documentGeneration());
  if (callback) {
    channel->callbackName_ = *callback;
    channel->stringDataCallbackName_ = *callback;
  } else {
    channel->callbackName_ = eventTemplate(function, true);
    channel->stringDataCallbackName_ = eventTemplate(function, false);
  }
  channel->requestId_ = requestId.value_or("");
  return channel;
}

std::string IPMJSBridgeCallback::answerScript(const std::string& callbackExpression, const std::string& json) const {
  dispatch::preconditionOnMainThread();
  // The request id is the page's own text: it goes in as a string literal, never as script.
  return callbackExpression + "(" + detail::javaScriptStringLiteral(requestId_) + ", atob('" +
         detail::base64Encode(json) + "'))";
}

void IPMJSBridgeCallback::evaluate(const std::string& callbackExpression, const std::string& json) {
  auto view = ipmView();
  // An answer for a document that has been replaced since the call would reach a page that never asked.
  if (!view || view->documentGeneration() != documentGeneration_) return;
  view->evaluateJavaScriptInDocument(documentGeneration_, answerScript(callbackExpression, json));
}

void IPMJSBridgeCallback::execute() {
  dispatch::preconditionOnMainThread();
  executeWithDataString("{}");
}
void IPMJSBridgeCallback::executeWithData(const std::any& value) {
  dispatch::preconditionOnMainThread();
  executeWithDataString(jsonFragment(value));
}
void IPMJSBridgeCallback::executeWithDataString(const std::string& json) {
  dispatch::preconditionOnMainThread();
  evaluate(callbackName_, json);
}
void IPMJSBridgeCallback::executeStringCallback() {
  dispatch::preconditionOnMainThread();
  executeStringCallbackWithDataString("{}");
}
void IPMJSBridgeCallback::executeStringCallbackWithData(const std::any& value) {
  dispatch::preconditionOnMainThread();
  executeStringCallbackWithDataString(jsonFragment(value));
}
void IPMJSBridgeCallback::executeStringCallbackWithDataString(const std::string& json) {
  dispatch::preconditionOnMainThread();
  evaluate(stringDataCallbackName_, json);
}

}  // namespace ipmwebview
