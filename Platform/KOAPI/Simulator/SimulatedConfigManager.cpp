/*
 * Serves configuration reads and writes from the state of a shared back end. Each method first
 * reports itself through `receiveCall` and stops there when that answers true. Otherwise a read
 * returns what the shields, consent or virus-scan area answers, and a write passes its input to
 * that area together with a function from `posterFor`, through which the area can post
 * notifications. Argument checks sit between the two steps, so the order inside each method
 * matters.
 */
#include <string>

#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/Simulator/SimulatedManagers.h"
#include "Platform/KOAPI/Simulator/SimulatedSettings.h"
#include "Platform/KOAPI/Simulator/SimulatedShields.h"

namespace koapi::simulator {

namespace {

// Turns a null pointer into an `invalidArgument` error such as "Missing custom domain". Callers
// run it after `receiveCall`, so a call with a null argument is still reported, and one that is
// answered empty returns without this error.
template <class T>
void requireArgument(const std::shared_ptr<T>& argument, const char* what) {
  if (!argument) throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, std::string("Missing ") + what);
}

}  // namespace

std::function<void(const std::string& name, foundation::UserInfo userInfo)> posterFor(
    const std::shared_ptr<SimulatedBackEnd>& backEnd) {
  // The capture is a copy of the shared pointer, so whoever keeps the returned function also keeps
  // the back end alive.
  return [backEnd](const std::string& name, foundation::UserInfo userInfo) {
    backEnd->postNotification(name, std::move(userInfo));
  };
}

std::shared_ptr<KOAPIShieldsConfigProtocol> SimulatedConfigManager::getShieldsConfigFor(
    KOAPIShieldsConfigReadRequest request) {
  // A true answer gives the caller null without reading the shields.
  if (backEnd()->receiveCall("getShieldsConfigFor", std::to_string(request.rawValue))) return nullptr;
  return backEnd()->shields().read(request);
}

void SimulatedConfigManager::setWithShieldsConfig(const std::shared_ptr<KOAPIShieldsConfigProtocol>& config) {
  if (backEnd()->receiveCall("setWithShieldsConfig")) return;
  requireArgument(config, "shields configuration");
  backEnd()->shields().apply(*config, posterFor(backEnd()));
}

void SimulatedConfigManager::addWithSmartVPNCustomDomain(
    const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& customDomain,
    const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& replacing) {
  // The details are built before the null check, so a null domain has to be tolerated here and
  // becomes empty text. Replacing b.test with a.test is reported as "a.test replacing b.test".
  std::string details = customDomain ? customDomain->domain() : std::string();
  if (replacing) details += " replacing " + replacing->domain();
  if (backEnd()->receiveCall("addWithSmartVPNCustomDomain", details)) return;
  requireArgument(customDomain, "custom domain");
  // `replacing` is optional and goes on as a raw pointer, null when nothing is replaced. The
  // caller's shared pointer keeps the object alive during the call.
  backEnd()->shields().addCustomDomain(*customDomain, replacing.get(), posterFor(backEnd()));
}

void SimulatedConfigManager::removeWithSmartVPNCustomDomain(
    const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& customDomain) {
  if (backEnd()->receiveCall("removeWithSmartVPNCustomDomain", customDomain ? customDomain->domain() : "")) return;
  requireArgument(customDomain, "custom domain");
  backEnd()->shields().removeCustomDomain(*customDomain, posterFor(backEnd()));
}

}  // namespace koapi::simulator

namespace koapi::simulator {

namespace {

// Shared by the virus-scan writes so that they all report their scope in the same form.
std::string scopeDetails(KOAPIVirusScansConfigurationScope scope) {
  return "scope " + std::to_string(foundation::rawValue(scope));
}

}  // namespace

std::shared_ptr<KOAPIRansomwareShieldConfigurationProtocol> SimulatedConfigManager::getRansomwareShieldConfiguration() {
  if (backEnd()->receiveCall("getRansomwareShieldConfiguration")) return nullptr;
  // The configuration is a part of the shields state, not an area of its own. The result of `read`
  // is dereferenced at once, so a ransomware request must answer a non-null object.
  return backEnd()->shields().read(KOAPIShieldsConfigReadRequest::ransomware)->ransomwareShieldConfig();
}

void SimulatedConfigManager::setWithRansomwareShieldConfig(
    const std::shared_ptr<KOAPIRansomwareShieldConfigurationProtocol>& config) {
  if (backEnd()->receiveCall("setWithRansomwareShieldConfig")) return;
  requireArgument(config, "ransomware shield configuration");
  // Wraps the configuration in a shields change whose other fields keep their defaults, so this
  // write takes the same `apply` path as `setWithShieldsConfig`.
  SimulatedShieldsConfig change;
  change.ransomwareShieldConfig_ = config;
  backEnd()->shields().apply(change, posterFor(backEnd()));
}

std::shared_ptr<KOAPIGDPRConfigurationProtocol> SimulatedConfigManager::getGDPRConfiguration() {
  if (backEnd()->receiveCall("getGDPRConfiguration")) return nullptr;
  return backEnd()->privacyConsent().read();
}

void SimulatedConfigManager::setWithGdprConfig(const std::shared_ptr<KOAPIGDPRConfigurationProtocol>& config) {
  if (backEnd()->receiveCall("setWithGdprConfig")) return;
  requireArgument(config, "consent configuration");
  backEnd()->privacyConsent().apply(*config, posterFor(backEnd()));
}

std::shared_ptr<KOAPIVirusScansConfigurationProtocol> SimulatedConfigManager::getVirusScansConfig() {
  if (backEnd()->receiveCall("getVirusScansConfig")) return nullptr;
  return backEnd()->virusScans().read();
}

void SimulatedConfigManager::setWithVirusScansConfig(
    const std::shared_ptr<KOAPIVirusScansConfigurationProtocol>& config, KOAPIVirusScansConfigurationScope scope) {
  if (backEnd()->receiveCall("setWithVirusScansConfig", scopeDetails(scope))) return;
  requireArgument(config, "virus-scan configuration");
  backEnd()->virusScans().apply(*config, scope, posterFor(backEnd()));
}

void SimulatedConfigManager::addWithVirusScanExceptions(const std::vector<std::string>& exceptions,
                                                        KOAPIVirusScansConfigurationScope scope) {
  // Exceptions "/a" and "/b" in scope 1 are reported as "scope 1: /a, /b". An empty list is not
  // rejected: it is passed on like any other.
  if (backEnd()->receiveCall("addWithVirusScanExceptions", scopeDetails(scope) + ": " + describeList(exceptions)))
    return;
  backEnd()->virusScans().addExceptions(exceptions, scope, posterFor(backEnd()));
}

void SimulatedConfigManager::removeWithVirusScanExceptions(const std::vector<std::string>& exceptions,
                                                           KOAPIVirusScansConfigurationScope scope) {
  if (backEnd()->receiveCall("removeWithVirusScanExceptions", scopeDetails(scope) + ": " + describeList(exceptions)))
    return;
  backEnd()->virusScans().removeExceptions(exceptions, scope, posterFor(backEnd()));
}

}  // namespace koapi::simulator
