#include "Mosaicore/Implementation/TrustedNetworks/HNSParams.h"

namespace mosaicore {

std::span<const koapi::RuntimeProperty<HNSNetworkDescriptor>> HNSNetworkDescriptor::runtimeProperties() {
  using S = HNSNetworkDescriptor;
  static const koapi::RuntimeProperty<S> properties[] = {
      koapi::runtimeProperty<S, std::string, &S::networkId, &S::setNetworkId>("networkId"),
      koapi::runtimeProperty<S, koapi::KOAPIHNSNetworkTypes, &S::type, &S::setType>("type"),
  };
  return properties;
}

std::span<const koapi::RuntimeProperty<HNSScanParams>> HNSScanParams::runtimeProperties() {
  using S = HNSScanParams;
  static const koapi::RuntimeProperty<S> properties[] = {
      koapi::runtimeProperty<S, koapi::KOAPIHNSScope, &S::scope, &S::setScope>("scope"),
      koapi::runtimeProperty<S, koapi::KOAPIHNSDepths, &S::selfDepth, &S::setSelfDepth>("selfDepth"),
      koapi::runtimeProperty<S, koapi::KOAPIHNSDepths, &S::gatewayDepth, &S::setGatewayDepth>("gatewayDepth"),
      koapi::runtimeProperty<S, koapi::KOAPIHNSDepths, &S::othersDepth, &S::setOthersDepth>("othersDepth"),
  };
  return properties;
}

std::span<const koapi::RuntimeProperty<HNSConfig>> HNSConfig::runtimeProperties() {
  using S = HNSConfig;
  using N = std::optional<foundation::Number>;
  static const koapi::RuntimeProperty<S> properties[] = {
      koapi::runtimeProperty<S, N, &S::allowAutoscan, &S::setAllowAutoscan>("allowAutoscan"),
      koapi::runtimeProperty<S, N, &S::fullAutoscan, &S::setFullAutoscan>("fullAutoscan"),
      koapi::runtimeProperty<S, N, &S::bruteforcePasswords, &S::setBruteforcePasswords>("bruteforcePasswords"),
  };
  return properties;
}

}  // namespace mosaicore
