#include "IPMWebView/IPMJSBridge.h"

#include <algorithm>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/WebKit/WebView.h"

namespace ipmwebview {

namespace {

std::shared_ptr<IPMKorvelium> requireKorvelium(const std::shared_ptr<foundation::Object>& object) {
  auto korvelium = std::dynamic_pointer_cast<IPMKorvelium>(object);
  if (!korvelium) foundation::fatalError("Invalid object passed");
  return korvelium;
}

// An optional text member: absent is fine, any other kind is not.
bool optionalText(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
  auto found = object.find(key);
  if (found == object.end()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

}  // namespace

std::shared_ptr<IPMJSBridge> IPMJSBridge::create(const std::shared_ptr<foundation::Object>& korvelium) {
  dispatch::preconditionOnMainThread();
  auto bridge = std::shared_ptr<IPMJSBridge>(new IPMJSBridge());
  bridge->setKorvelium(korvelium);
  return bridge;
}

void IPMJSBridge::setKorvelium(const std::shared_ptr<foundation::Object>& korvelium) {
  dispatch::preconditionOnMainThread();
  _korvelium = requireKorvelium(korvelium);
}

bool IPMJSBridge::acceptsSender(const webkit::FrameInfo& frame) const {
  if (!frame.isMainFrame) return false;
  auto page = foundation::URL::string(_korvelium->currentUrl());
  if (!page) return false;
  if (page->isFileURL()) {
    // The host's own pages: documents read from files, never a web document that names a file.
    return frame.securityOrigin.protocol == "file" && frame.requestURL && frame.requestURL->isFileURL();
  }
  return frame.securityOrigin == webkit::SecurityOrigin::fromURL(*page);
}

void IPMJSBridge::userContentController(const std::shared_ptr<webkit::UserContentController>&,
                                        const webkit::ScriptMessage& message) {
  dispatch::preconditionOnMainThread();
  if (message.name != kKorveliumChannel || !_korvelium) return;
  const auto* body = std::any_cast<std::string>(&message.body);
  if (!body || !acceptsSender(message.frameInfo)) return;

  nlohmann::json request;
  try {
    request = foundation::parseJSONContainer(*body);
  } catch (const foundation::Error&) {
    return;
  }
  if (!request.is_object()) return;
  auto function = request.find("function");
  if (function == request.end() || !function->is_string()) return;
  std::optional<std::string> callback, requestId;
  if (!optionalText(request, "callback", callback) || !optionalText(request, "id", requestId)) return;
  std::any data;
  if (auto found = request.find("data"); found != request.end()) data = foundation::toAny(*found);

  const std::string name = function->get<std::string>();
  const IPMKorveliumJSExport* row = IPMKorvelium::jsExportForName(name);
  if (!row || !_korvelium->respondsToSelector(row->selector)) return;

  auto channel = [&] {
    return std::any(IPMJSBridgeCallback::initForFunction(name, callback, requestId, message.webView.lock(),
                                                         message.documentGeneration));
  };
  // Held across the call: a page that closes its window may let the view release its bridge.
  auto korvelium = _korvelium;
  switch (std::count(row->selector.begin(), row->selector.end(), ':')) {
    case 0:
      korvelium->performSelector(row->selector, {});
      break;
    case 1:
      korvelium->performSelector(row->selector, {row->hasCallback ? channel() : data});
      break;
    case 2:
      korvelium->performSelector(row->selector, {data, channel()});
      break;
    default:
      break;
  }
}

}  // namespace ipmwebview
