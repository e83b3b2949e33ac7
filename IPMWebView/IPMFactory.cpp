#include "IPMWebView/IPMFactory.h"

#include <cstdlib>
#include <mutex>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/URL.h"

namespace ipmwebview {

namespace {

struct ServerSetting {
  std::mutex mutex;
  std::string server;
};
ServerSetting& serverSetting() {
  static auto* setting = new ServerSetting();
  return *setting;
}

// The characters a query keeps besides the unreserved ones.
constexpr std::string_view kQueryAllowed = "!$&'()*+,/:;=?@";

std::string parameterText(const std::any& value) {
  if (const auto* text = std::any_cast<std::string>(&value)) return *text;
  if (const auto* number = std::any_cast<foundation::Number>(&value)) return number->stringValue();
  try {
    return foundation::serializeJSON(foundation::toJSON(value));
  } catch (const foundation::Error&) {
    return std::string();
  }
}

}  // namespace

std::string IPMURLBuilder::ipmServer() const {
  {
    std::lock_guard lock(serverSetting().mutex);
    if (!serverSetting().server.empty()) return serverSetting().server;
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
  if (const char* environment = std::getenv("MOSAICORE_IPM_SERVER"); environment && *environment) return environment;
  return kDefaultServer;
}

void IPMURLBuilder::setServer(std::string server) {
  std::lock_guard lock(serverSetting().mutex);
  serverSetting().server = std::move(server);
}

std::string IPMURLBuilder::constructIPMRequestWithServer(const std::string& server,
                                                         const foundation::AnyDictionary& params) const {
  std::string address = foundation::percentEncode(server, kQueryAllowed);
  if (params.empty()) return address;
  address += '?';
  bool first = true;
  for (const auto& [key, value] : params) {
    if (!first) address += '&';
    first = false;
    address += foundation::percentEncode(key, "");
    address += '=';
    address += foundation::percentEncode(parameterText(value), "");
  }
  return address;
}

const std::shared_ptr<IPMFactory>& IPMFactory::sharedInstance() {
  dispatch::preconditionOnMainThread();
  static auto* instance = new std::shared_ptr<IPMFactory>(std::make_shared<IPMFactory>());
  return *instance;
}

std::shared_ptr<IPMKorveliumInternalProtocol> IPMFactory::createIPMKorveliumWithURL(
    const std::string& url, const std::shared_ptr<IPMKorveliumDelegate>& delegate) {
  dispatch::preconditionOnMainThread();
  return IPMKorvelium::create(url, delegate);
}

std::shared_ptr<IPMKorveliumInternalProtocol> IPMFactory::createIPMKorveliumWithURL(
    const std::string& url, const std::shared_ptr<IPMKorveliumProtocol>& korvelium) {
  dispatch::preconditionOnMainThread();
  return IPMKorvelium::create(url, korvelium);
}

std::shared_ptr<IPMViewProtocol> IPMFactory::createIPMViewWithKorvelium(
    const std::shared_ptr<IPMKorveliumProtocol>& korvelium, const std::shared_ptr<IPMDisplayProtocol>& display) {
  dispatch::preconditionOnMainThread();
  return IPMView::create(korvelium, display);
}

std::shared_ptr<IPMWindowProtocol> IPMFactory::createIPMWindowWithConfig(
    const std::shared_ptr<IPMWindowConfigurationProtocol>& config) {
  dispatch::preconditionOnMainThread();
  return IPMWindow::create(config);
}

std::shared_ptr<IPMURLBuilderProtocol> IPMFactory::createIPMURLBuilder() {
  dispatch::preconditionOnMainThread();
  return std::make_shared<IPMURLBuilder>();
}

}  // namespace ipmwebview
