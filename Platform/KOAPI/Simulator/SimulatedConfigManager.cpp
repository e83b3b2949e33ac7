#include <string>

#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/Simulator/SimulatedManagers.h"
#include "Platform/KOAPI/Simulator/SimulatedShields.h"

namespace koapi::simulator {

namespace {

// Hands each change notification to the back end's notification thread.
SimulatedShields::Post poster(const std::shared_ptr<SimulatedBackEnd>& backEnd) {
  return [backEnd](const std::string& name, foundation::UserInfo userInfo) {
    backEnd->postNotification(name, std::move(userInfo));
  };
}

template <class T>
void requireArgument(const std::shared_ptr<T>& argument, const char* what) {
  if (!argument) throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, std::string("Missing ") + what);
}

}  // namespace

std::shared_ptr<KOAPIShieldsConfigProtocol> SimulatedConfigManager::getShieldsConfigFor(
    KOAPIShieldsConfigReadRequest request) {
  if (backEnd()->receiveCall("getShieldsConfigFor", std::to_string(request.rawValue))) return nullptr;
  return backEnd()->shields().read(request);
}

void SimulatedConfigManager::setWithShieldsConfig(const std::shared_ptr<KOAPIShieldsConfigProtocol>& config) {
  if (backEnd()->receiveCall("setWithShieldsConfig")) return;
  requireArgument(config, "shields configuration");
  backEnd()->shields().apply(*config, poster(backEnd()));
}

void SimulatedConfigManager::addWithSmartVPNCustomDomain(
    const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& customDomain,
    const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& replacing) {
  std::string details = customDomain ? customDomain->domain() : std::string();
  if (replacing) details += " replacing " + replacing->domain();
  if (backEnd()->receiveCall("addWithSmartVPNCustomDomain", details)) return;
  requireArgument(customDomain, "custom domain");
  backEnd()->shields().addCustomDomain(*customDomain, replacing.get(), poster(backEnd()));
}

void SimulatedConfigManager::removeWithSmartVPNCustomDomain(
    const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& customDomain) {
  if (backEnd()->receiveCall("removeWithSmartVPNCustomDomain", customDomain ? customDomain->domain() : "")) return;
  requireArgument(customDomain, "custom domain");
  backEnd()->shields().removeCustomDomain(*customDomain, poster(backEnd()));
}

}  // namespace koapi::simulator
