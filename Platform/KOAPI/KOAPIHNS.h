#pragma once

// The back end's home-network interface as the framework sees it: the networks the computer has joined
// with their trust, the parameter objects of a home-network scan and of its configuration, and the
// devices found on a network.
//
// The back end may send a value of an enumeration that is none of its cases; readers compare raw values
// and must not assume a case. Objects of the back end are immutable and may be read on any thread; the
// thread rules of a host's object are the host's.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/KOAPI/KOAPIEnumNames.h"
#include "Platform/KOAPI/KOAPIObjectRuntime.h"

namespace koapi {

// Whether the user trusts a network.
enum class KOAPIHNSNetworkTrust : std::int64_t {
  unknown = 0,
  untrusted = 1,
  trusted = 2,
};

// The kind of link a network is reached through.
enum class KOAPIHNSNetworkTypes : std::int64_t {
  unknown = 0,
  wireless = 1,
  ethernet = 2,
  cellular = 3,
  bridge = 4,
  hotspot = 5,
  tunnel = 6,
};

// Where the computer stands with a network. Only a network in a state other than `unknown` counts as
// connected.
enum class KOAPIHNSNetworkStates : std::int64_t {
  unknown = 0,
  connecting = 1,
  connected = 2,
  limited = 3,
};

// Which devices a home-network scan looks at.
enum class KOAPIHNSScope : std::int64_t {
  self = 0,
  gateway = 1,
  network = 2,
};

// How thoroughly a home-network scan examines a device.
enum class KOAPIHNSDepths : std::int64_t {
  none = 0,
  discovery = 1,
  standard = 2,
  thorough = 3,
};

// The part a device plays on its network.
enum class KOAPIHNSDeviceRoles : std::int64_t {
  unknown = 0,
  self = 1,
  gateway = 2,
  other = 3,
};

// What a device is.
enum class KOAPIHNSDeviceType : std::int64_t {
  unknown = 0,
  computer = 1,
  phone = 2,
  tablet = 3,
  router = 4,
  printer = 5,
  camera = 6,
  television = 7,
  storage = 8,
  appliance = 9,
};

// Whether a device answers on its network.
enum class KOAPIHNSDeviceStatus : std::int64_t {
  unknown = 0,
  online = 1,
  offline = 2,
};

// How far the scan of a device has come.
enum class KOAPIHNSDeviceScanPhases : std::int64_t {
  notStarted = 0,
  discovering = 1,
  examining = 2,
  finished = 3,
};

// A network the computer has joined or knows of.
class KOAPIHNSNetworkProtocol : public virtual foundation::Object {
 public:
  virtual std::string networkId() const = 0;
  // Empty when the back end has no name for it.
  virtual std::string name() const = 0;
  virtual KOAPIHNSNetworkTrust trust() const = 0;
  virtual bool wired() const = 0;
  virtual KOAPIHNSNetworkTypes type() const = 0;
  virtual KOAPIHNSNetworkStates state() const = 0;
};

// Names a network in a request: its identifier and kind. Read by the back end through the object runtime.
class KOAPIHNSNetworkDescriptorProtocol : public virtual KOAPIRuntimeObject {
 public:
  virtual std::string networkId() const = 0;
  virtual KOAPIHNSNetworkTypes type() const = 0;
};

// The parameters of a home-network scan. Read by the back end through the object runtime.
class KOAPIHNSParamsProtocol : public virtual KOAPIRuntimeObject {
 public:
  virtual KOAPIHNSScope scope() const = 0;
  // The depth for this computer, for the gateway and for the other devices.
  virtual KOAPIHNSDepths selfDepth() const = 0;
  virtual KOAPIHNSDepths gatewayDepth() const = 0;
  virtual KOAPIHNSDepths othersDepth() const = 0;
};

// A change of the home-network settings: each switch is a number holding a Boolean, none where it is not
// part of the change. Read by the back end through the object runtime.
class KOAPIHNSConfigurationProtocol : public virtual KOAPIRuntimeObject {
 public:
  virtual std::optional<foundation::Number> allowAutoscan() const = 0;
  virtual std::optional<foundation::Number> fullAutoscan() const = 0;
  virtual std::optional<foundation::Number> bruteforcePasswords() const = 0;
};

// A device found on a network. The names are none where the device does not tell them.
class KOAPIHNSDeviceProtocol : public virtual foundation::Object {
 public:
  virtual std::optional<std::string> name() const = 0;
  virtual std::optional<std::string> vendorName() const = 0;
  virtual std::optional<std::string> modelName() const = 0;
};

// A network interface of a device, a weakness found on it and a service it offers. Their members are
// declared with the code that reads them.
class KOAPIHNSDeviceInterfaceProtocol : public virtual foundation::Object {};
class KOAPIHNSVulnerabilityProtocol : public virtual foundation::Object {};
class KOAPIHNSServiceProtocol : public virtual foundation::Object {};

}  // namespace koapi

template <>
struct foundation::EnumTraits<koapi::KOAPIHNSNetworkTrust> {
  using E = koapi::KOAPIHNSNetworkTrust;
  static constexpr std::array cases{
      std::pair{E::unknown, std::int64_t{0}},
      std::pair{E::untrusted, std::int64_t{1}},
      std::pair{E::trusted, std::int64_t{2}},
  };
  static constexpr std::array names{
      std::pair{E::unknown, std::string_view("unknown")},
      std::pair{E::untrusted, std::string_view("untrusted")},
      std::pair{E::trusted, std::string_view("trusted")},
  };
};

template <>
struct foundation::EnumTraits<koapi::KOAPIHNSNetworkTypes> {
  using E = koapi::KOAPIHNSNetworkTypes;
  static constexpr std::array cases{
      std::pair{E::unknown, std::int64_t{0}},  std::pair{E::wireless, std::int64_t{1}},
      std::pair{E::ethernet, std::int64_t{2}}, std::pair{E::cellular, std::int64_t{3}},
      std::pair{E::bridge, std::int64_t{4}},   std::pair{E::hotspot, std::int64_t{5}},
      std::pair{E::tunnel, std::int64_t{6}},
  };
  static constexpr std::array names{
      std::pair{E::unknown, std::string_view("unknown")},   std::pair{E::wireless, std::string_view("wireless")},
      std::pair{E::ethernet, std::string_view("ethernet")}, std::pair{E::cellular, std::string_view("cellular")},
      std::pair{E::bridge, std::string_view("bridge")},     std::pair{E::hotspot, std::string_view("hotspot")},
      std::pair{E::tunnel, std::string_view("tunnel")},
  };
};

template <>
struct foundation::EnumTraits<koapi::KOAPIHNSNetworkStates> {
  using E = koapi::KOAPIHNSNetworkStates;
  static constexpr std::array cases{
      std::pair{E::unknown, std::int64_t{0}},
      std::pair{E::connecting, std::int64_t{1}},
      std::pair{E::connected, std::int64_t{2}},
      std::pair{E::limited, std::int64_t{3}},
  };
  static constexpr std::array names{
      std::pair{E::unknown, std::string_view("unknown")},
      std::pair{E::connecting, std::string_view("connecting")},
      std::pair{E::connected, std::string_view("connected")},
      std::pair{E::limited, std::string_view("limited")},
  };
};

template <>
struct foundation::EnumTraits<koapi::KOAPIHNSScope> {
  using E = koapi::KOAPIHNSScope;
  static constexpr std::array cases{
      std::pair{E::self, std::int64_t{0}},
      std::pair{E::gateway, std::int64_t{1}},
      std::pair{E::network, std::int64_t{2}},
  };
};

template <>
struct foundation::EnumTraits<koapi::KOAPIHNSDepths> {
  using E = koapi::KOAPIHNSDepths;
  static constexpr std::array cases{
      std::pair{E::none, std::int64_t{0}},
      std::pair{E::discovery, std::int64_t{1}},
      std::pair{E::standard, std::int64_t{2}},
      std::pair{E::thorough, std::int64_t{3}},
  };
};

// Defined after the case tables they read.
namespace koapi {
namespace runtime {

// A member of one of the enumerations above boxes as a number holding its raw value; a number that is no
// case of the enumeration does not unbox.
template <class E>
struct RawEnumBoxing {
  static std::any box(E value) { return foundation::Number(foundation::rawValue(value)); }
  static E unbox(const std::any& boxed, std::string_view key) {
    const auto* number = std::any_cast<foundation::Number>(&boxed);
    if (number == nullptr || !number->isInteger()) invalidValue(key);
    std::optional<E> value = number->kind() == foundation::Number::Kind::uint64
                                 ? foundation::fromRawValue<E>(number->uint64Value())
                                 : foundation::fromRawValue<E>(number->int64Value());
    if (!value) invalidValue(key);
    return *value;
  }
};
template <>
struct Boxing<KOAPIHNSNetworkTypes> : RawEnumBoxing<KOAPIHNSNetworkTypes> {};
template <>
struct Boxing<KOAPIHNSScope> : RawEnumBoxing<KOAPIHNSScope> {};
template <>
struct Boxing<KOAPIHNSDepths> : RawEnumBoxing<KOAPIHNSDepths> {};

}  // namespace runtime

}  // namespace koapi
