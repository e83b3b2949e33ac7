#include "Mosaicore/Implementation/TrustedNetworks/HNSTrustedNetworksAdapter.h"

#include <utility>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/KOAPI/KOAPIEnumNames.h"

namespace mosaicore {

namespace {

bool sameRows(const MCNetworks& current, const MCNetworks& next) {
  if (current.size() != next.size()) return false;
  for (std::size_t i = 0; i < current.size(); ++i) {
    auto a = std::dynamic_pointer_cast<const HNSNetworkAdapter>(current[i]);
    auto b = std::dynamic_pointer_cast<const HNSNetworkAdapter>(next[i]);
    if (!a || !b || !(*a == *b)) return false;
  }
  return true;
}

}  // namespace

HNSTrustedNetworksAdapter::HNSTrustedNetworksAdapter(std::shared_ptr<HNSProviding> hns)
    : networks_(toolkit::Observable<MCNetworks>::create({}, true)),
      connectedNetworks_(toolkit::Observable<MCNetworks>::create({}, true)),
      logger_(SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)),
      hns_(std::move(hns)) {}

std::shared_ptr<HNSTrustedNetworksAdapter> HNSTrustedNetworksAdapter::create(std::shared_ptr<HNSProviding> hns) {
  if (!hns) foundation::fatalError("HNSTrustedNetworksAdapter: no home-network service");
  std::shared_ptr<HNSTrustedNetworksAdapter> adapter(new HNSTrustedNetworksAdapter(std::move(hns)));
  std::weak_ptr<HNSTrustedNetworksAdapter> weak = adapter;
  adapter->disposables_.append(adapter->hns_->networksObservable()->addObserver(
      toolkit::ObserverRegistrationOptions::invokeNow, [weak](const HNSNetworks& networks, const HNSNetworks&) {
        if (auto self = weak.lock()) update(self->networks_, networks);
      }));
  adapter->disposables_.append(adapter->hns_->connectedNetworkObservable()->addObserver(
      toolkit::ObserverRegistrationOptions::invokeNow,
      [weak](const std::shared_ptr<koapi::KOAPIHNSNetworkProtocol>& network,
             const std::shared_ptr<koapi::KOAPIHNSNetworkProtocol>&) {
        if (auto self = weak.lock()) self->currentNetworkChanged(network);
      }));
  adapter->initialized_.store(true);
  return adapter;
}

void HNSTrustedNetworksAdapter::update(const std::shared_ptr<toolkit::RxObservable<MCNetworks>>& list,
                                       const HNSNetworks& networks) {
  MCNetworks rows;
  rows.reserve(networks.size());
  for (const auto& network : networks) {
    // An empty entry of the service's list gives no row (a row reads its network on every access).
    if (network) rows.push_back(std::make_shared<const HNSNetworkAdapter>(network));
  }
  if (!sameRows(list->get(), rows)) toolkit::assign(list, std::move(rows));
}

void HNSTrustedNetworksAdapter::currentNetworkChanged(const std::shared_ptr<koapi::KOAPIHNSNetworkProtocol>& network) {
  if (!network) {
    logger_->info("No network connected");
    toolkit::assign(connectedNetworks_, MCNetworks{});
    return;
  }
  const std::string name = network->name();
  const koapi::KOAPIHNSNetworkStates state = network->state();
  logger_->info("Network changed id:" + network->networkId() + ", hasName:" + (name.empty() ? "false" : "true") +
                ", state: " + koapi::caseName(state));
  if (!name.empty() && state != koapi::KOAPIHNSNetworkStates::unknown) {
    allNetworksTrusted_.store(network->trust() == koapi::KOAPIHNSNetworkTrust::trusted);
    update(connectedNetworks_, {network});
  } else {
    toolkit::assign(connectedNetworks_, MCNetworks{});
  }
}

std::shared_ptr<toolkit::Promise<foundation::Unit, foundation::AnyError>> HNSTrustedNetworksAdapter::set(
    bool trust, const MCNetworks& for_) {
  HNSNetworks networks;
  for (const auto& row : for_) {
    if (auto adapter = std::dynamic_pointer_cast<const HNSNetworkAdapter>(row)) networks.push_back(adapter->network());
  }
  const auto value = trust ? koapi::KOAPIHNSNetworkTrust::trusted : koapi::KOAPIHNSNetworkTrust::untrusted;
  return hns_->setNetworksTrust(value, networks)->otherwiseMapError([](const foundation::NSError& error) {
    return foundation::AnyError(error);
  });
}

}  // namespace mosaicore
