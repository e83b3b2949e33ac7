#pragma once

// The home-network service seen through the generic network model: its networks and its connected
// network as lists of rows, whether the connected network is trusted, and trust set on rows.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Mosaicore/Implementation/TrustedNetworks/HNSProviding.h"
#include "Mosaicore/Implementation/TrustedNetworks/MCNetwork.h"
#include "Platform/KOAPI/KOAPIHNS.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// One back-end network as a row; every property reads the network again. Two adapters are equal when
// their identifiers, names, trust and tunnel flags are; `wired` is not compared. A plain value, usable
// from any thread.
class HNSNetworkAdapter final : public MCNetworkProtocol {
 public:
  explicit HNSNetworkAdapter(std::shared_ptr<koapi::KOAPIHNSNetworkProtocol> network) : network_(std::move(network)) {}

  const std::shared_ptr<koapi::KOAPIHNSNetworkProtocol>& network() const { return network_; }

  std::string id() const override { return network_->networkId(); }
  std::string name() const override { return network_->name(); }
  bool trusted() const override { return network_->trust() == koapi::KOAPIHNSNetworkTrust::trusted; }
  std::optional<bool> wired() const override { return network_->wired(); }
  bool tunnel() const override { return network_->type() == koapi::KOAPIHNSNetworkTypes::tunnel; }

  friend bool operator==(const HNSNetworkAdapter& a, const HNSNetworkAdapter& b) {
    return a.id() == b.id() && a.name() == b.name() && a.trusted() == b.trusted() && a.tunnel() == b.tunnel();
  }

 private:
  std::shared_ptr<koapi::KOAPIHNSNetworkProtocol> network_;
};

// Adapts the home-network service to the network manager and tracker contracts. It has no queue of its
// own: its lists and flag change on whichever thread the service updates its observables, and its
// subscribers are called there. The lists are thread-safe observables and the flag is atomic, so every
// member may be read from any thread. The service's subscriptions hold the adapter weakly and end when it
// is released. Made with `create`.
class HNSTrustedNetworksAdapter final : public MCNetworkManagerProtocol,
                                        public MCNetworkTrackerProtocol,
                                        public std::enable_shared_from_this<HNSTrustedNetworksAdapter> {
 public:
  // Subscribes to the service's networks and connected network, taking their current values at once, and
  // only then counts as initialized.
  static std::shared_ptr<HNSTrustedNetworksAdapter> create(std::shared_ptr<HNSProviding> hns);
  HNSTrustedNetworksAdapter(const HNSTrustedNetworksAdapter&) = delete;
  HNSTrustedNetworksAdapter& operator=(const HNSTrustedNetworksAdapter&) = delete;

  // `HNSNetworkAdapter` rows only.
  const std::shared_ptr<toolkit::RxObservable<MCNetworks>>& networks() const override { return networks_; }
  const std::shared_ptr<toolkit::RxObservable<MCNetworks>>& connectedNetworks() const override {
    return connectedNetworks_;
  }
  // Whether the network last seen connected (with a name and a state) was trusted. It keeps its value
  // when no network is connected.
  bool allNetworksTrusted() const override { return allNetworksTrusted_.load(); }
  void setAllNetworksTrusted(bool value) { allNetworksTrusted_.store(value); }
  bool initialized() const override { return initialized_.load(); }

  // Hands the back-end networks of the `HNSNetworkAdapter` rows among `for_` (other rows are skipped) to
  // the service, as trusted or untrusted. The outcome and its timing are the service's; the lists change
  // only when the service publishes new values. Callable from any thread the service allows.
  std::shared_ptr<toolkit::Promise<foundation::Unit, foundation::AnyError>> set(bool trust,
                                                                                const MCNetworks& for_) override;

 private:
  explicit HNSTrustedNetworksAdapter(std::shared_ptr<HNSProviding> hns);

  // Assigns the rows of the networks (null entries skipped) to `list` unless it holds equal rows already.
  static void update(const std::shared_ptr<toolkit::RxObservable<MCNetworks>>& list, const HNSNetworks& networks);
  void currentNetworkChanged(const std::shared_ptr<koapi::KOAPIHNSNetworkProtocol>& network);

  const std::shared_ptr<toolkit::RxObservable<MCNetworks>> networks_;
  const std::shared_ptr<toolkit::RxObservable<MCNetworks>> connectedNetworks_;
  std::atomic<bool> allNetworksTrusted_{false};
  std::atomic<bool> initialized_{false};
  const std::shared_ptr<ExceptionSafeLogger> logger_;
  toolkit::DisposablesHolder disposables_;  // touched only by `create` and the destructor
  const std::shared_ptr<HNSProviding> hns_;
};

}  // namespace mosaicore
