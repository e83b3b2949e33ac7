#include "Mosaicore/Implementation/TrustedNetworks/HNSDevices.h"

#include "Platform/Foundation/LocalizedStrings.h"

namespace mosaicore {

std::string displayName(const koapi::KOAPIHNSDeviceProtocol& device) {
  if (auto name = device.name()) return *name;
  if (auto vendor = device.vendorName()) return *vendor;
  if (auto model = device.modelName()) return *model;
  return foundation::FrameworkBundle::localizedString("unknown_device_title", "Unknown device");
}

}  // namespace mosaicore
