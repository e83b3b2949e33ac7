#include "Mosaicore/Implementation/TrustedNetworks/MCNetwork.h"

namespace mosaicore {

std::set<std::string> names(const MCNetworks& networks) {
  std::set<std::string> result;
  for (const auto& network : networks) result.insert(network->name());
  return result;
}

std::set<std::string> ids(const MCNetworks& networks) {
  std::set<std::string> result;
  for (const auto& network : networks) result.insert(network->id());
  return result;
}

}  // namespace mosaicore
