#include "Mosaicore/Implementation/SystemProbes/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "Mosaicore/Implementation/SystemProbes/SystemProbeFiles.h"

namespace mosaicore {

namespace {

// Route flags of the kernel's routing tables (<linux/route.h>, <linux/ipv6_route.h>).
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteGateway = 0x0002;
constexpr unsigned long kRouteReject = 0x0200;

struct DefaultRoute {
  std::string interface;
  unsigned long metric = 0;
  bool viaGateway = false;
};

std::mutex& interfacesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<std::vector<NetworkInterfaceState>>& interfacesForTesting() {
  static std::optional<std::vector<NetworkInterfaceState>> interfaces;
  return interfaces;
}

std::map<std::string, NetworkInterfaceState> interfaces() {
  std::map<std::string, NetworkInterfaceState> byName;
  {
    std::lock_guard lock(interfacesMutex());
    if (auto& fixed = interfacesForTesting()) {
      for (const auto& state : *fixed) byName[state.name] = state;
      return byName;
    }
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return byName;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    auto& state = byName[entry->ifa_name];
    state.name = entry->ifa_name;
    state.up = state.up || (entry->ifa_flags & IFF_UP) != 0;
    state.running = state.running || (entry->ifa_flags & IFF_RUNNING) != 0;
    state.loopback = state.loopback || (entry->ifa_flags & IFF_LOOPBACK) != 0;
  }
  freeifaddrs(list);
  return byName;
}

std::optional<unsigned long> parseNumber(const std::string& text, int base) {
  if (text.empty()) return std::nullopt;
  std::size_t used = 0;
  try {
    unsigned long value = std::stoul(text, &used, base);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool allZeros(const std::string& hex) { return !hex.empty() && hex.find_first_not_of('0') == std::string::npos; }

// "/proc/net/route": a header, then "Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window
// IRTT" per route, addresses and flags in hexadecimal, the metric in decimal.
std::vector<DefaultRoute> ipv4DefaultRoutes(const std::string& table) {
  std::vector<DefaultRoute> routes;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flags, refCount, use, metric, mask;
    if (!(fields >> interface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
    auto flagValue = parseNumber(flags, 16);
    auto metricValue = parseNumber(metric, 10);
    if (!flagValue || !metricValue || !allZeros(destination) || !allZeros(mask)) continue;
    if ((*flagValue & kRouteUp) == 0 || (*flagValue & kRouteReject) != 0) continue;
    bool viaGateway = (*flagValue & kRouteGateway) != 0 && !allZeros(gateway);
    routes.push_back({interface, *metricValue, viaGateway});
  }
  return routes;
}

// "/proc/net/ipv6_route": no header; "destination prefix-length source prefix-length next-hop metric
// ref-count use flags interface" per route, all numbers in hexadecimal.
std::vector<DefaultRoute> ipv6DefaultRoutes(const std::string& table) {
  std::vector<DefaultRoute> routes;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, interface;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount >> use >> flags >>
          interface)) {
      continue;
    }
    auto flagValue = parseNumber(flags, 16);
    auto metricValue = parseNumber(metric, 16);
    auto prefixValue = parseNumber(prefix, 16);
    if (!flagValue || !metricValue || !prefixValue || *prefixValue != 0 || !allZeros(destination)) continue;
    if ((*flagValue & kRouteUp) == 0 || (*flagValue & kRouteReject) != 0) continue;
    bool viaGateway = (*flagValue & kRouteGateway) != 0 && !allZeros(nextHop);
    routes.push_back({interface, *metricValue, viaGateway});
  }
  return routes;
}

// Whether the preferred usable route of one family goes through a gateway.
bool preferredRouteUsesGateway(const std::vector<DefaultRoute>& routes,
                               const std::map<std::string, NetworkInterfaceState>& states) {
  const DefaultRoute* preferred = nullptr;
  for (const auto& route : routes) {
    auto it = states.find(route.interface);
    if (it == states.end() || !it->second.up || !it->second.running || it->second.loopback) continue;
    if (preferred == nullptr || route.metric < preferred->metric) preferred = &route;
  }
  return preferred != nullptr && preferred->viaGateway;
}

}  // namespace

bool Reachability::isConnectedToNetwork() {
  auto ipv4 = SystemProbeFiles::readSystemFile("/proc/net/route");
  auto ipv6 = SystemProbeFiles::readSystemFile("/proc/net/ipv6_route");
  if (!ipv4 && !ipv6) return false;
  auto states = interfaces();
  if (ipv4 && preferredRouteUsesGateway(ipv4DefaultRoutes(*ipv4), states)) return true;
  return ipv6 && preferredRouteUsesGateway(ipv6DefaultRoutes(*ipv6), states);
}

void Reachability::setInterfacesForTesting(std::optional<std::vector<NetworkInterfaceState>> interfaces) {
  std::lock_guard lock(interfacesMutex());
  interfacesForTesting() = std::move(interfaces);
}

}  // namespace mosaicore
