#include "IPMWebView/IPMKorvelium.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "IPMWebView/IPMFactory.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/WebKit/WebView.h"

namespace ipmwebview {

namespace {

using Channel = std::shared_ptr<IPMJSBridgeCallback>;

std::deque<IPMKorveliumJSExport>& mutableExportTable() {
  static auto* table = [] {
    auto* rows = new std::deque<IPMKorveliumJSExport>();
    auto add = [rows](const char* name, std::uint64_t id, const char* selector, bool hasCallback) {
      rows->emplace_back(id, selector, name, hasCallback);
    };
    add("closeWindow", 18, "closeWindow", false);
    add("openMainWindow", 0, "openMainWindow", false);
    add("navigateInBrowser", 1, "navigateInBrowser:", false);
    add("navigateInProgram", 2, "navigateInProgram:", false);
    add("actionInProgram", 23, "actionInProgram:", false);
    add("openToaster", 3, "triggerToaster:", false);
    add("triggerToaster", 4, "triggerToaster:", false);
    add("showToaster", 5, "showToaster:withCallback:", true);
    add("openNag", 6, "openNag:", false);
    add("currentUrl", 20, "currentUrlWithCallback:", true);
    add("failedUrl", 21, "failedUrlWithCallback:", true);
    add("JsonRequest", 7, "jsonRequestWithCallback:", true);
    add("JsonDataFor", 28, "jsonDataFor:withCallback:", true);
    add("registerOnWindowClosed", 19, "registerWindowCloseCallback:", true);
    add("installCleanup", 10, "installCleanupWithCallback:", true);
    add("installKWS", 11, "installKWSWithCallback:", true);
    add("installPasswords", 12, "installPasswordsWithCallback:", true);
    add("installVPN", 13, "installVPNWithCallback:", true);
    add("isMenubarIconVisible", 14, "isMenubarIconVisibleWithCallback:", true);
    add("loginToAccount", 17, "loginToAccount:withCallback:", false);
    add("getAccountInfo", 22, "getAccountInfoWithCallback:", true);
    add("isImplemented", 24, "isImplemented:withCallback:", true);
    add("loginToBRTAccount", 26, "loginToBRTAccount:", false);
    add("getPartnerLogo", 27, "getPartnerLogoWithCallback:", true);
    return rows;
  }();
  return *table;
}

// The methods the bridge may call, by selector; each takes its arguments in the boxed forms of
// `performSelector`.
using Method = void (*)(IPMKorvelium&, const std::vector<std::any>&);

Channel channelArgument(const std::vector<std::any>& arguments, std::size_t index) {
  if (index >= arguments.size()) return nullptr;
  const auto* channel = std::any_cast<Channel>(&arguments[index]);
  return channel ? *channel : nullptr;
}

const std::any& dataArgument(const std::vector<std::any>& arguments, std::size_t index) {
  static const std::any none;
  return index < arguments.size() ? arguments[index] : none;
}

const std::map<std::string_view, Method>& methods() {
  static const auto* table = new std::map<std::string_view, Method>{
      {"closeWindow", [](IPMKorvelium& k, const std::vector<std::any>&) { k.closeWindow(); }},
      {"openMainWindow", [](IPMKorvelium& k, const std::vector<std::any>&) { k.openMainWindow(); }},
      {"navigateInBrowser:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.navigateInBrowser(dataArgument(a, 0)); }},
      {"navigateInProgram:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.navigateInProgram(dataArgument(a, 0)); }},
      {"actionInProgram:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.actionInProgram(dataArgument(a, 0)); }},
      {"triggerToaster:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.triggerToaster(dataArgument(a, 0)); }},
      {"showToaster:withCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) {
         k.showToaster(dataArgument(a, 0), channelArgument(a, 1));
       }},
      {"openNag:", [](IPMKorvelium& k, const std::vector<std::any>& a) { k.openNag(dataArgument(a, 0)); }},
      {"currentUrlWithCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.currentUrlWithCallback(channelArgument(a, 0)); }},
      {"failedUrlWithCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.failedUrlWithCallback(channelArgument(a, 0)); }},
      {"jsonRequestWithCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.jsonRequestWithCallback(channelArgument(a, 0)); }},
      {"jsonDataFor:withCallback:",
       [](IPMKorvelium& k,
          const std::vector<std::any>& a) { k.jsonDataFor(dataArgument(a, 0), channelArgument(a, 1)); }},
      {"registerWindowCloseCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.registerWindowCloseCallback(channelArgument(a, 0)); }},
      {"installCleanupWithCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.installCleanupWithCallback(channelArgument(a, 0)); }},
      {"installKWSWithCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.installKWSWithCallback(channelArgument(a, 0)); }},
      {"installPasswordsWithCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.installPasswordsWithCallback(channelArgument(a, 0)); }},
      {"installVPNWithCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.installVPNWithCallback(channelArgument(a, 0)); }},
      {"isMenubarIconVisibleWithCallback:",
       [](IPMKorvelium& k,
          const std::vector<std::any>& a) { k.isMenubarIconVisibleWithCallback(channelArgument(a, 0)); }},
      {"loginToAccount:withCallback:",
       [](IPMKorvelium& k,
          const std::vector<std::any>& a) { k.loginToAccount(dataArgument(a, 0), channelArgument(a, 1)); }},
      {"getAccountInfoWithCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.getAccountInfoWithCallback(channelArgument(a, 0)); }},
      {"isImplemented:withCallback:",
       [](IPMKorvelium& k,
          const std::vector<std::any>& a) { k.isImplemented(dataArgument(a, 0), channelArgument(a, 1)); }},
      {"loginToBRTAccount:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.loginToBRTAccount(dataArgument(a, 0)); }},
      {"getPartnerLogoWithCallback:",
       [](IPMKorvelium& k, const std::vector<std::any>& a) { k.getPartnerLogoWithCallback(channelArgument(a, 0)); }},
  };
  return *table;
}

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

const std::string* stringValue(const std::any& value) { return std::any_cast<std::string>(&value); }
const foundation::AnyDictionary* dictionaryValue(const std::any& value) {
  return std::any_cast<foundation::AnyDictionary>(&value);
}

// A member of the page's object, or null when absent.
const std::any* member(const foundation::AnyDictionary& object, const std::string& key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &found->second;
}

double numberMember(const foundation::AnyDictionary& object, const std::string& key) {
  const std::any* value = member(object, key);
  const auto* number = value ? std::any_cast<foundation::Number>(value) : nullptr;
  return number ? number->doubleValue() : 0.0;
}

// Runs an answer of the page, dropping a platform exception raised while answering.
template <class F>
void answerSafely(F&& answer) {
  try {
    answer();
  } catch (const foundation::NSException&) {
  }
}

}  // namespace

IPMKorvelium::IPMKorvelium(std::string url, std::optional<std::string> failedURL, std::string sessionId,
                           std::weak_ptr<IPMKorveliumDelegate> delegate)
    : failedUrl_(std::move(failedURL)),
      sessionId_(std::move(sessionId)),
      currentUrl_(std::move(url)),
      delegate_(std::move(delegate)) {}

std::shared_ptr<IPMKorvelium> IPMKorvelium::create(const std::string& url, const std::optional<std::string>& failedURL,
                                                   const std::string& sessionId,
                                                   const std::shared_ptr<IPMKorveliumDelegate>& delegate) {
  dispatch::preconditionOnMainThread();
  if (url.empty()) foundation::fatalError("Invalid parameter not satisfying: url");
  if (sessionId.empty()) foundation::fatalError("Invalid parameter not satisfying: sid");
  if (!delegate) foundation::fatalError("Invalid parameter not satisfying: delegate");
  return std::shared_ptr<IPMKorvelium>(new IPMKorvelium(url, failedURL, sessionId, delegate));
}

std::shared_ptr<IPMKorvelium> IPMKorvelium::create(const std::string& url,
                                                   const std::shared_ptr<IPMKorveliumDelegate>& delegate) {
  dispatch::preconditionOnMainThread();
  return create(url, std::nullopt, foundation::UUID().uuidString(), delegate);
}

std::shared_ptr<IPMKorvelium> IPMKorvelium::create(const std::string& url,
                                                   const std::shared_ptr<IPMKorveliumProtocol>& korvelium) {
  dispatch::preconditionOnMainThread();
  return create(url, std::nullopt, korvelium);
}

std::shared_ptr<IPMKorvelium> IPMKorvelium::create(const std::string& url, const std::optional<std::string>& failedURL,
                                                   const std::shared_ptr<IPMKorveliumProtocol>& korvelium) {
  dispatch::preconditionOnMainThread();
  auto other = std::dynamic_pointer_cast<IPMKorveliumInternalProtocol>(korvelium);
  if (!other) foundation::fatalError("Invalid object passed");
  return create(url, failedURL, other->sessionId(), other->delegate());
}

const std::deque<IPMKorveliumJSExport>& IPMKorvelium::exportTable() { return mutableExportTable(); }

std::unique_ptr<IPMKorveliumJSExport> IPMKorvelium::createExport(std::uint64_t export_, std::string selector,
                                                                 std::string name, bool hasCallback) {
  dispatch::preconditionOnMainThread();
  return std::make_unique<IPMKorveliumJSExport>(export_, std::move(selector), std::move(name), hasCallback);
}

void IPMKorvelium::JSExport(std::uint64_t export_, bool enable) {
  for (auto& row : mutableExportTable()) {
    if (row.export_ == export_) row.enabled.store(enable);
  }
}

const IPMKorveliumJSExport* IPMKorvelium::jsExportForName(std::string_view name) {
  for (const auto& row : exportTable()) {
    if (row.name == name && row.enabled.load()) return &row;
  }
  return nullptr;
}

bool IPMKorvelium::isSelectorExcludedFromWebScript(std::string_view selector) {
  dispatch::preconditionOnMainThread();
  for (const auto& row : exportTable()) {
    if (row.selector == selector) return !row.enabled.load();
  }
  return true;
}

std::optional<std::string> IPMKorvelium::webScriptNameForSelector(std::string_view selector) {
  dispatch::preconditionOnMainThread();
  for (const auto& row : exportTable()) {
    if (row.selector == selector) return row.name;
  }
  return std::nullopt;
}

bool IPMKorvelium::respondsToSelector(std::string_view selector) const {
  dispatch::preconditionOnMainThread();
  return methods().contains(selector);
}

void IPMKorvelium::performSelector(std::string_view selector, const std::vector<std::any>& arguments) {
  dispatch::preconditionOnMainThread();
  auto found = methods().find(selector);
  if (found != methods().end()) found->second(*this, arguments);
}

bool IPMKorvelium::isIPMDebugEnabled() const {
  dispatch::preconditionOnMainThread();
  auto debug = delegateFor<IPMKorveliumDelegate::IPMDebugEnabled>();
  return debug && debug->isIPMDebugEnabled();
}

void IPMKorvelium::windowWillClose() {
  dispatch::preconditionOnMainThread();
  if (!onCloseCallback_) return;
  answerSafely([&] { onCloseCallback_->execute(); });
}

void IPMKorvelium::findAndReplaceBRTPlaceholdersInURL(const foundation::URL& url,
                                                      std::function<void(std::optional<foundation::URL>)> completion) {
  dispatch::preconditionOnMainThread();
  findAndReplaceBRTAutoLoginCodeInURL(url, std::move(completion));
}

void IPMKorvelium::findAndReplaceBRTAutoLoginCodeInURL(const foundation::URL& url,
                                                       std::function<void(std::optional<foundation::URL>)> callback) {
  dispatch::preconditionOnMainThread();
  const std::string& text = url.absoluteString();
  auto source = delegateFor<IPMKorveliumDelegate::GetBRTAutoLoginCode>();
  if (text.find(kAutoLoginCodePlaceholder) == std::string::npos || !source) {
    callback(std::nullopt);
    return;
  }
  // The code signs the user in: it goes only to the message server itself, over https.
  auto server = foundation::URL::string(IPMURLBuilder().ipmServer());
  const bool toServer = lowercased(url.scheme().value_or("")) == "https" && server && server->host() && url.host() &&
                        lowercased(*url.host()) == lowercased(*server->host());
  if (!toServer) {
    callback(std::nullopt);
    return;
  }
  source->getBRTAutoLoginCodeWithCompletion([text, callback = std::move(callback)](std::optional<std::string> code) {
    if (!code) {
      callback(std::nullopt);
      return;
    }
    std::string replaced;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(kAutoLoginCodePlaceholder, start)) != std::string::npos;
         start = at + kAutoLoginCodePlaceholder.size()) {
      replaced.append(text, start, at - start);
      replaced += *code;
    }
    replaced.append(text, start);
    callback(foundation::URL::string(replaced));
  });
}

IPMResultCallback IPMKorvelium::createCallbackWithObject(const std::shared_ptr<IPMJSBridgeCallback>& channel) {
  dispatch::preconditionOnMainThread();
  return [weak = weak_from_this(), channel](bool success) {
    dispatch::DispatchQueue::main()->async([weak, channel, success] {
      auto self = weak.lock();
      if (!self || !self->view() || !channel) return;
      answerSafely([&] { channel->executeWithData(foundation::Number(success ? 0 : 1)); });
    });
  };
}

IPMValueCallback IPMKorvelium::createValueCallbackWithObject(const std::shared_ptr<IPMJSBridgeCallback>& channel,
                                                             const std::type_info& expected) {
  dispatch::preconditionOnMainThread();
  return [weak = weak_from_this(), channel, &expected](const std::any& value) {
    dispatch::DispatchQueue::main()->async([weak, channel, &expected, value] {
      auto self = weak.lock();
      if (!self || !self->view() || !channel) return;
      answerSafely([&] {
        if (value.has_value() && value.type() == expected) {
          channel->executeWithData(value);
        } else {
          channel->executeWithData(foundation::Null{});
        }
      });
    });
  };
}

void IPMKorvelium::closeWindow() {
  dispatch::preconditionOnMainThread();
  // The page closes itself: it is not told.
  dontReportCloseEvent();
  if (auto shown = view()) shown->IPMwillClose();
}

void IPMKorvelium::openMainWindow() {
  dispatch::preconditionOnMainThread();
  if (auto target = delegateFor<IPMKorveliumDelegate::OpenMainWindow>()) target->openMainWindow();
}

void IPMKorvelium::navigateInBrowser(const std::any& data) {
  dispatch::preconditionOnMainThread();
  const std::string* text = stringValue(data);
  if (!text) return;
  auto url = foundation::URL::string(*text);
  if (!url) return;
  findAndReplaceBRTPlaceholdersInURL(*url, [url = *url](std::optional<foundation::URL> replaced) {
    const foundation::URL& target = replaced ? *replaced : url;
    // Only web addresses leave for the browser: a page must not make the desktop open files or programs.
    const std::string scheme = lowercased(target.scheme().value_or(""));
    if (scheme != "http" && scheme != "https") return;
    appkit::Workspace::shared()->open(target);
  });
}

void IPMKorvelium::navigateInProgram(const std::any& data) {
  dispatch::preconditionOnMainThread();
  auto target = delegateFor<IPMKorveliumDelegate::NavigateInProgram>();
  const std::string* text = stringValue(data);
  if (!target || !text) return;
  if (!startsWith(*text, "https://") && !startsWith(*text, "http://")) {
    target->navigateInProgram(*text, shared_from_this());
    return;
  }
  auto url = foundation::URL::string(*text);
  if (!url) return;
  findAndReplaceBRTPlaceholdersInURL(
      *url, [weak = weak_from_this(), original = *text](std::optional<foundation::URL> replaced) {
        std::string address = replaced ? replaced->absoluteString() : original;
        dispatch::DispatchQueue::main()->async([weak, address] {
          auto self = weak.lock();
          if (!self) return;
          if (auto target = self->delegateFor<IPMKorveliumDelegate::NavigateInProgram>()) {
            target->navigateInProgram(address, self);
          }
        });
      });
}

void IPMKorvelium::actionInProgram(const std::any& data) {
  dispatch::preconditionOnMainThread();
  if (auto target = delegateFor<IPMKorveliumDelegate::ActionInProgram>())
    target->actionInProgram(data, shared_from_this());
}

void IPMKorvelium::triggerToaster(const std::any& data) {
  dispatch::preconditionOnMainThread();
  if (!isIPMDebugEnabled()) return;
  if (auto target = delegateFor<IPMKorveliumDelegate::OpenToaster>()) target->openToaster(data, shared_from_this());
}

void IPMKorvelium::showToaster(const std::any& data, const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  auto answer = createCallbackWithObject(callback);
  const auto* object = dictionaryValue(data);
  auto shown = view();
  auto display = shown ? shown->display() : nullptr;
  // A request that names no size, or a page without a display, is refused.
  if (!object || !display) {
    answer(false);
    return;
  }
  answer(display->size(appkit::Size{numberMember(*object, "width"), numberMember(*object, "height")}, shown));
}

void IPMKorvelium::openNag(const std::any& data) {
  dispatch::preconditionOnMainThread();
  if (auto target = delegateFor<IPMKorveliumDelegate::OpenNag>()) target->openNag(data, shared_from_this());
}

void IPMKorvelium::currentUrlWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  if (callback) callback->executeWithData(currentUrl_);
}

void IPMKorvelium::failedUrlWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  if (!callback) return;
  if (failedUrl_) {
    callback->executeWithData(*failedUrl_);
  } else {
    callback->executeWithData(foundation::Null{});
  }
}

void IPMKorvelium::jsonRequestWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  if (!callback) return;
  auto source = delegateFor<IPMKorveliumDelegate::JsonData>();
  answerSafely([&] {
    if (source) {
      callback->executeWithData(source->jsonData());
    } else {
      callback->executeWithData(foundation::Null{});
    }
  });
}

void IPMKorvelium::jsonDataFor(const std::any& data, const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  if (auto source = delegateFor<IPMKorveliumDelegate::JsonDataFor>()) {
    source->jsonDataFor(data, createValueCallbackWithObject(callback, typeid(foundation::AnyDictionary)));
  } else if (callback) {
    callback->executeWithData(foundation::Null{});
  }
}

void IPMKorvelium::registerWindowCloseCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  onCloseCallback_ = callback;
}

void IPMKorvelium::installCleanupWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  installProduct(1, callback);
}
void IPMKorvelium::installVPNWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  installProduct(2, callback);
}
void IPMKorvelium::installPasswordsWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  installProduct(3, callback);
}
void IPMKorvelium::installKWSWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  installProduct(4, callback);
}

void IPMKorvelium::installProduct(std::uint64_t product, const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  if (auto installer = delegateFor<IPMKorveliumDelegate::InstallProduct>()) {
    installer->installProduct(product, createCallbackWithObject(callback));
  } else if (callback) {
    callback->executeWithData(foundation::Number(1));
  }
}

void IPMKorvelium::isMenubarIconVisibleWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  if (!callback) return;
  auto shown = view();
  auto display = shown ? shown->display() : nullptr;
  callback->executeWithData(foundation::Number(display != nullptr && display->isMenubarIconVisible()));
}

void IPMKorvelium::loginToAccount(const std::any& data, const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  auto answer = createCallbackWithObject(callback);
  const auto* object = dictionaryValue(data);
  auto target = delegateFor<IPMKorveliumDelegate::LoginToAccount>();
  if (!object || !target) return answer(false);
  const std::any* email = member(*object, "email");
  if (!email || !stringValue(*email)) return answer(false);
  const std::any* verified = member(*object, "verified");
  const auto* verifiedNumber = verified ? std::any_cast<foundation::Number>(verified) : nullptr;
  if (!verifiedNumber) return answer(false);
  std::optional<std::string> names[2];
  const char* nameKeys[2] = {"first_name", "last_name"};
  for (int i = 0; i < 2; ++i) {
    if (const std::any* name = member(*object, nameKeys[i])) {
      if (!stringValue(*name)) return answer(false);
      names[i] = *stringValue(*name);
    }
  }
  const std::any* tickets = member(*object, "tickets");
  const auto* ticketObject = tickets ? dictionaryValue(*tickets) : nullptr;
  if (!ticketObject) return answer(false);
  std::map<std::string, std::string> tokens;
  for (const auto& [key, value] : *ticketObject) {
    const std::string* text = stringValue(value);
    if (!text) return answer(false);
    tokens[key] = *text;
  }
  target->loginToAccount(*stringValue(*email), tokens, names[0], names[1], verifiedNumber->boolValue(), answer);
}

void IPMKorvelium::getAccountInfoWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  if (auto source = delegateFor<IPMKorveliumDelegate::GetAccountInfo>()) {
    source->getAccountInfoWithCallback(createValueCallbackWithObject(callback, typeid(foundation::AnyDictionary)));
  } else if (callback) {
    callback->executeWithData(foundation::Null{});
  }
}

void IPMKorvelium::isImplemented(const std::any& data, const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  const std::string* name = stringValue(data);
  createCallbackWithObject(callback)(name != nullptr && jsExportForName(*name) != nullptr);
}

void IPMKorvelium::loginToBRTAccount(const std::any& data) {
  dispatch::preconditionOnMainThread();
  auto target = delegateFor<IPMKorveliumDelegate::LoginToBRTAccount>();
  const auto* object = dictionaryValue(data);
  if (!target || !object) return;
  const std::any* token = member(*object, "refresh_token");
  if (token && stringValue(*token)) target->loginToBRTAccountWithToken(*stringValue(*token));
}

void IPMKorvelium::getPartnerLogoWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback) {
  dispatch::preconditionOnMainThread();
  if (auto source = delegateFor<IPMKorveliumDelegate::GetPartnerLogo>()) {
    source->getPartnerLogoWithCallback(createValueCallbackWithObject(callback, typeid(std::string)));
  } else if (callback) {
    callback->executeWithData(foundation::Null{});
  }
}

}  // namespace ipmwebview
