#pragma once

// The parameter objects the host hands to the back end's home-network interface: a network named by
// identifier and kind, the parameters of a home-network scan, and a change of the home-network settings.
// The back end reads their members by name through `koapi::KOAPIRuntimeObject` ("networkId",
// "setNetworkId:"). An object is not synchronised; one thread at a time uses it.

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "Platform/Foundation/Number.h"
#include "Platform/KOAPI/KOAPIHNS.h"
#include "Platform/KOAPI/KOAPIObjectRuntime.h"

namespace mosaicore {

class HNSNetworkDescriptor final : public koapi::KOAPIHNSNetworkDescriptorProtocol,
                                   public koapi::RuntimeVisible<HNSNetworkDescriptor> {
 public:
  HNSNetworkDescriptor(std::string id, koapi::KOAPIHNSNetworkTypes type) : networkId_(std::move(id)), type_(type) {}
  static std::span<const koapi::RuntimeProperty<HNSNetworkDescriptor>> runtimeProperties();

  std::string networkId() const override { return networkId_; }
  void setNetworkId(std::string value) { networkId_ = std::move(value); }
  koapi::KOAPIHNSNetworkTypes type() const override { return type_; }
  void setType(koapi::KOAPIHNSNetworkTypes value) { type_ = value; }

 private:
  std::string networkId_;
  koapi::KOAPIHNSNetworkTypes type_;
};

class HNSScanParams final : public koapi::KOAPIHNSParamsProtocol, public koapi::RuntimeVisible<HNSScanParams> {
 public:
  HNSScanParams(koapi::KOAPIHNSScope scope, koapi::KOAPIHNSDepths selfDepth, koapi::KOAPIHNSDepths gatewayDepth,
                koapi::KOAPIHNSDepths othersDepth)
      : scope_(scope), selfDepth_(selfDepth), gatewayDepth_(gatewayDepth), othersDepth_(othersDepth) {}
  static std::span<const koapi::RuntimeProperty<HNSScanParams>> runtimeProperties();

  koapi::KOAPIHNSScope scope() const override { return scope_; }
  void setScope(koapi::KOAPIHNSScope value) { scope_ = value; }
  koapi::KOAPIHNSDepths selfDepth() const override { return selfDepth_; }
  void setSelfDepth(koapi::KOAPIHNSDepths value) { selfDepth_ = value; }
  koapi::KOAPIHNSDepths gatewayDepth() const override { return gatewayDepth_; }
  void setGatewayDepth(koapi::KOAPIHNSDepths value) { gatewayDepth_ = value; }
  koapi::KOAPIHNSDepths othersDepth() const override { return othersDepth_; }
  void setOthersDepth(koapi::KOAPIHNSDepths value) { othersDepth_ = value; }

 private:
  koapi::KOAPIHNSScope scope_;
  koapi::KOAPIHNSDepths selfDepth_;
  koapi::KOAPIHNSDepths gatewayDepth_;
  koapi::KOAPIHNSDepths othersDepth_;
};

// Every switch starts unset: only the switches that are set are part of the change.
class HNSConfig final : public koapi::KOAPIHNSConfigurationProtocol, public koapi::RuntimeVisible<HNSConfig> {
 public:
  HNSConfig() = default;
  static std::span<const koapi::RuntimeProperty<HNSConfig>> runtimeProperties();

  std::optional<foundation::Number> allowAutoscan() const override { return allowAutoscan_; }
  void setAllowAutoscan(std::optional<foundation::Number> value) { allowAutoscan_ = value; }
  std::optional<foundation::Number> fullAutoscan() const override { return fullAutoscan_; }
  void setFullAutoscan(std::optional<foundation::Number> value) { fullAutoscan_ = value; }
  std::optional<foundation::Number> bruteforcePasswords() const override { return bruteforcePasswords_; }
  void setBruteforcePasswords(std::optional<foundation::Number> value) { bruteforcePasswords_ = value; }

 private:
  std::optional<foundation::Number> allowAutoscan_;
  std::optional<foundation::Number> fullAutoscan_;
  std::optional<foundation::Number> bruteforcePasswords_;
};

}  // namespace mosaicore
