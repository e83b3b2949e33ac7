#pragma once

// The devices found on the home network: one device's data as the host's screens keep it, its display
// name, and the contracts of the host's device rows and home-network scan controller.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIHNS.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

// One device found on the home network. A plain value, usable from any thread.
struct HNSDeviceData {
  std::string name;
  std::string modelName;
  std::string vendor;
  koapi::KOAPIHNSDeviceRoles role;
  koapi::KOAPIHNSDeviceType type;
  koapi::KOAPIHNSDeviceStatus status;
  koapi::KOAPIHNSDeviceScanPhases phase;
  std::vector<std::shared_ptr<koapi::KOAPIHNSDeviceInterfaceProtocol>> interfaces;
  std::vector<std::shared_ptr<koapi::KOAPIHNSVulnerabilityProtocol>> vulnerabilities;
  std::vector<std::shared_ptr<koapi::KOAPIHNSServiceProtocol>> services;
  foundation::Date lastSeen;
  bool isShadow;
};

// The name to show for a device: its name, else its vendor's name, else its model's name, else the
// framework's localised "unknown_device_title" ("Unknown device"). Only a missing name is passed over; an
// empty one is shown as it is. Any thread.
std::string displayName(const koapi::KOAPIHNSDeviceProtocol& device);

// A device row of the host's home-network screens. The host implements it. Main thread.
class HNSDeviceInfo : public virtual foundation::Object {
 public:
  // The back end's device.
  virtual std::shared_ptr<koapi::KOAPIHNSDeviceProtocol> device() const = 0;
  // What the screens show of it.
  virtual HNSDeviceData data() const = 0;
};

using HNSDeviceInfos = std::vector<std::shared_ptr<HNSDeviceInfo>>;

// The host's control of a home-network scan, which its screens bind to. The host implements it; the
// framework declares it only. Main thread.
class HNSScanControllerProtocol : public virtual foundation::Object {
 public:
  // Whether a scan runs now.
  virtual std::shared_ptr<toolkit::RxObservable<bool>> isScanning() const = 0;
  // The running scan's progress, from 0 to 1.
  virtual std::shared_ptr<toolkit::RxObservable<double>> progress() const = 0;
  // The devices found so far.
  virtual std::shared_ptr<toolkit::RxObservable<HNSDeviceInfos>> devices() const = 0;
  // The network being scanned, or null.
  virtual std::shared_ptr<koapi::KOAPIHNSNetworkProtocol> network() const = 0;
  // When the last scan finished, if one has.
  virtual std::optional<foundation::Date> lastScanDate() const = 0;
  // Why the last scan failed, if it did.
  virtual std::optional<foundation::AnyError> lastError() const = 0;
  // Scans the home network with `params`; settles when the scan ends.
  virtual std::shared_ptr<toolkit::Promise<foundation::Unit, foundation::AnyError>> scan(
      std::shared_ptr<koapi::KOAPIHNSParamsProtocol> params) = 0;
};

}  // namespace mosaicore
