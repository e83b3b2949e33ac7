#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mosaicore {

// The state of one network interface, as the reachability probe reads it.
struct NetworkInterfaceState {
  std::string name;
  bool up = false;       // administratively up
  bool running = false;  // has a carrier: the link works
  bool loopback = false;
  friend bool operator==(const NetworkInterfaceState&, const NetworkInterfaceState&) = default;
};

// Whether the machine can reach the network. Usable from any thread.
struct Reachability {
  Reachability() = delete;

  // True when the kernel would route traffic for the outside world through a gateway: the preferred
  // (lowest-metric) usable default route of IPv4 or of IPv6 goes through a gateway, on an interface
  // other than loopback that is up and running. A default route straight onto a link (a point-to-point
  // or on-link route), one that is only reachable through such a link, or none at all gives false, as do
  // unreadable routing tables. Reads "/proc/net/route", "/proc/net/ipv6_route" and the interfaces.
  static bool isConnectedToNetwork();

  // The interfaces the probe sees in place of the system's (none: the system's, from `getifaddrs`).
  static void setInterfacesForTesting(std::optional<std::vector<NetworkInterfaceState>> interfaces);
};

}  // namespace mosaicore
