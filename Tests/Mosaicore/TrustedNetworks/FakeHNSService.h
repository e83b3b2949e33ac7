/*
 * Lets a test play the home-network back end without a real one. The test builds networks with
 * network(), publishes them through the service's two observables, and reads back with requests()
 * which trust changes the code under test asked for. Trust requests are recorded but not applied:
 * a network keeps its trust until the test publishes another one.
 */
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Mosaicore/Implementation/TrustedNetworks/HNSProviding.h"
#include "Platform/KOAPI/KOAPIHNS.h"

namespace hnstest {

// A back-end network with fixed values.
class FakeNetwork final : public koapi::KOAPIHNSNetworkProtocol {
 public:
  // The initialisers follow the order of the member declarations, which differs from the parameter
  // order, where `state` comes before `wired` and `type`.
  FakeNetwork(std::string id, std::string name, koapi::KOAPIHNSNetworkTrust trust,
              koapi::KOAPIHNSNetworkStates state = koapi::KOAPIHNSNetworkStates::connected, bool wired = false,
              koapi::KOAPIHNSNetworkTypes type = koapi::KOAPIHNSNetworkTypes::wireless)
      : id_(std::move(id)), name_(std::move(name)), trust_(trust), wired_(wired), type_(type), state_(state) {}

  std::string networkId() const override { return id_; }
  std::string name() const override { return name_; }
  koapi::KOAPIHNSNetworkTrust trust() const override { return trust_; }
  bool wired() const override { return wired_; }
  koapi::KOAPIHNSNetworkTypes type() const override { return type_; }
  koapi::KOAPIHNSNetworkStates state() const override { return state_; }

 private:
  std::string id_;
  std::string name_;
  koapi::KOAPIHNSNetworkTrust trust_;
  bool wired_;
  koapi::KOAPIHNSNetworkTypes type_;
  koapi::KOAPIHNSNetworkStates state_;
};

// `wired` and `type` are independent: passing true for `wired` leaves the type at wireless unless
// the caller sets that too.
inline std::shared_ptr<koapi::KOAPIHNSNetworkProtocol> network(
    std::string id, std::string name, koapi::KOAPIHNSNetworkTrust trust = koapi::KOAPIHNSNetworkTrust::trusted,
    koapi::KOAPIHNSNetworkStates state = koapi::KOAPIHNSNetworkStates::connected, bool wired = false,
    koapi::KOAPIHNSNetworkTypes type = koapi::KOAPIHNSNetworkTypes::wireless) {
  return std::make_shared<FakeNetwork>(std::move(id), std::move(name), trust, state, wired, type);
}

// A home-network service whose observables are thread-safe, so a test may publish from any thread. It
// records every trust request and answers each with `trustOutcome` (success while none is set).
class FakeHNSService final : public mosaicore::HNSProviding {
 public:
  using Connected = std::shared_ptr<koapi::KOAPIHNSNetworkProtocol>;
  using TrustPromise = toolkit::Promise<foundation::Unit, foundation::NSError>;

  struct TrustRequest {
    koapi::KOAPIHNSNetworkTrust trust;
    mosaicore::HNSNetworks networks;
  };

  std::shared_ptr<toolkit::RxObservable<mosaicore::HNSNetworks>> networksObservable() const override {
    return networks;
  }
  std::shared_ptr<toolkit::RxObservable<Connected>> connectedNetworkObservable() const override { return connected; }
  std::shared_ptr<TrustPromise> setNetworksTrust(koapi::KOAPIHNSNetworkTrust trust,
                                                 const mosaicore::HNSNetworks& for_) override {
    // The lock covers both the record and the choice of answer, so concurrent requests are stored
    // one at a time. A request that is answered with an error is recorded as well.
    std::lock_guard lock(mutex_);
    requests_.push_back({trust, for_});
    return trustFailure ? TrustPromise::error(*trustFailure) : TrustPromise::value();
  }

  // Returns a copy made under the lock, so a test can walk through the result while other threads
  // go on adding requests.
  std::vector<TrustRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // The pointer is const, so subscribers and the test keep sharing one observable, while new
  // values can still be published through it. It starts with an empty set of networks, and
  // `connected` starts with null.
  const std::shared_ptr<toolkit::Observable<mosaicore::HNSNetworks>> networks =
      toolkit::Observable<mosaicore::HNSNetworks>::create({}, true);
  const std::shared_ptr<toolkit::Observable<Connected>> connected = toolkit::Observable<Connected>::create(nullptr,
                                                                                                           true);
  // Stays in force for later requests until it is reset. The mutex does not cover a test's write
  // to it, so set it before other threads start making requests.
  std::optional<foundation::NSError> trustFailure;

 private:
  mutable std::mutex mutex_;
  std::vector<TrustRequest> requests_;
};

}  // namespace hnstest
