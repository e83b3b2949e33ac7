#include "Mosaicore/Implementation/KOAPIModelWorkers/PerShieldConfigurationModelWorkers.h"

#include <any>

#include "Mosaicore/Implementation/KOAPIModelWorkers/FirewallConfigurationModelWorker.h"

namespace mosaicore {

#define MOSAICORE_DEFINE_NOTIFICATION_NAME(Worker, member, constant) \
  const std::string& Worker::member() {                              \
    static const std::string name(koapi::constant);                  \
    return name;                                                     \
  }
MOSAICORE_DEFINE_NOTIFICATION_NAME(WebShieldConfigurationModelWorker, ConfigChangedNotification,
                                   KOAPIWebShieldConfigChangedNotification)
MOSAICORE_DEFINE_NOTIFICATION_NAME(FileShieldConfigurationModelWorker, ConfigChangedNotification,
                                   KOAPIFileShieldConfigChangedNotification)
MOSAICORE_DEFINE_NOTIFICATION_NAME(MailShieldConfigurationModelWorker, ConfigChangedNotification,
                                   KOAPIMailShieldConfigChangedNotification)
MOSAICORE_DEFINE_NOTIFICATION_NAME(SecureDNSConfigurationModelWorker, ConfigChangedNotification,
                                   KOAPISecureDNSConfigChangedNotification)
MOSAICORE_DEFINE_NOTIFICATION_NAME(ShadeveilConfigurationModelWorker, ConfigChangedNotification,
                                   KOAPIShadeveilConfigChangedNotification)
MOSAICORE_DEFINE_NOTIFICATION_NAME(SmartVPNConfigurationModelWorker, ConfigChangedNotification,
                                   KOAPISmartVPNConfigChangedNotification)
MOSAICORE_DEFINE_NOTIFICATION_NAME(USBShieldConfigurationModelWorker, ConfigChangedNotification,
                                   KOAPIUsbProtectionConfigChangedNotification)
MOSAICORE_DEFINE_NOTIFICATION_NAME(FirewallConfigurationModelWorker, RulesChangedNotification,
                                   KOAPIFirewallRulesChangedNotificationName)
#undef MOSAICORE_DEFINE_NOTIFICATION_NAME

WritePromise SmartVPNConfigurationModelWorker::add(
    std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol> customDomain,
    std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol> replacing, bool ignoreAuthCanceled) const {
  return write(ignoreAuthCanceled, [customDomain = std::move(customDomain),
                                    replacing = std::move(replacing)](koapi::KOAPIConfigManagerProtocol& manager) {
    manager.addWithSmartVPNCustomDomain(customDomain, replacing);
  });
}

WritePromise SmartVPNConfigurationModelWorker::remove(
    std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol> customDomain, bool ignoreAuthCanceled) const {
  return write(ignoreAuthCanceled,
               [customDomain = std::move(customDomain)](koapi::KOAPIConfigManagerProtocol& manager) {
                 manager.removeWithSmartVPNCustomDomain(customDomain);
               });
}

std::optional<FirewallRulesChangedPayload> FirewallRulesChangedPayload::fromNotification(
    const foundation::Notification& notification) {
  if (!notification.userInfo) return std::nullopt;
  const foundation::UserInfo& userInfo = *notification.userInfo;
  auto rulesEntry = userInfo.find(foundation::AnyHashable(koapi::KOAPIFirewallRulesKey));
  if (rulesEntry == userInfo.end()) return std::nullopt;
  const auto* list = std::any_cast<std::vector<std::shared_ptr<foundation::Object>>>(&rulesEntry->second);
  if (list == nullptr) return std::nullopt;
  FirewallRulesChangedPayload payload;
  payload.rules.reserve(list->size());
  for (const auto& element : *list) {
    auto rule = std::dynamic_pointer_cast<koapi::KOAPIFWRuleProtocol>(element);
    if (!rule) return std::nullopt;
    payload.rules.push_back(std::move(rule));
  }
  auto bundleEntry = userInfo.find(foundation::AnyHashable(koapi::KOAPIFirewallBundleIdKey));
  if (bundleEntry != userInfo.end()) {
    const auto* bundleId = std::any_cast<std::string>(&bundleEntry->second);
    if (bundleId != nullptr && !bundleId->empty()) payload.bundleId = *bundleId;
  }
  return payload;
}

}  // namespace mosaicore
