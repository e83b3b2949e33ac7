#pragma once

// A services registry with a feature registry, an in-memory user storage, a messaging provider whose
// requests the test settles, and the application status; features with messaging integrators.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/Services/UserStorage.h"
#include "ModuleKit/SharedDataStorage.h"
#include "Mosaicore/Implementation/IPM/IPMIntegratorBase.h"
#include "Mosaicore/Implementation/IPM/IPMNavigationHandlingBase.h"
#include "Mosaicore/Implementation/IPM/IPMProviderProtocol.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistry.h"
#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"

namespace ipmtest {

// A messaging provider that keeps every request until the test settles it. Any thread.
class FakeProvider final : public mosaicore::IPMProviderProtocol {
 public:
  using Completion = ContentPromise::Completion;

  std::shared_ptr<ContentPromise> requestContent(mosaicore::DORIPMElements element,
                                                 std::optional<mosaicore::IPMSessionContext> context) override {
    return ContentPromise::async([this, element, hasContext = context.has_value()](Completion&& completion) {
      std::lock_guard lock(mutex_);
      requests.push_back({element, hasContext});
      pending_.push_back(std::move(completion));
    });
  }

  std::size_t pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }
  // Settles the oldest (or newest) open request.
  void settle(toolkit::Result<foundation::Data, mosaicore::IPMProviderError> result, bool newest = false) {
    std::unique_lock lock(mutex_);
    Completion completion = newest ? std::move(pending_.back()) : std::move(pending_.front());
    newest ? pending_.pop_back() : pending_.pop_front();
    lock.unlock();
    completion(std::move(result));
  }
  void deliver(const std::string& text, bool newest = false) {
    settle(toolkit::Result<foundation::Data, mosaicore::IPMProviderError>::success(
               foundation::Data(text.begin(), text.end())),
           newest);
  }

  struct Request {
    mosaicore::DORIPMElements element;
    bool hasContext;
  };
  std::vector<Request> requests;  // guarded by mutex_

 private:
  mutable std::mutex mutex_;
  std::deque<Completion> pending_;
};

// A navigation handler over a fixed map.
class RouteMap final : public mosaicore::IPMNavigationHandlingBase {
 public:
  explicit RouteMap(std::map<std::string, std::string> routes) : routes_(std::move(routes)) {}
  std::map<std::string, std::string> navigationRoutes() const override { return routes_; }

 private:
  std::map<std::string, std::string> routes_;
};

// An integrator whose navigation handler is given.
class Integrator final : public mosaicore::IPMIntegratorBase {
 public:
  explicit Integrator(std::shared_ptr<mosaicore::IPMNavigationHandling> handler)
      : IPMIntegratorBase(nullptr), handler_(std::move(handler)) {}
  std::shared_ptr<mosaicore::IPMNavigationHandling> navigationHandler() const override { return handler_; }

 private:
  std::shared_ptr<mosaicore::IPMNavigationHandling> handler_;
};

// A feature with the given integrator, or none.
class Feature final : public mosaicore::ProductFeatureProviderBase {
 public:
  Feature(mosaicore::ProductFeatureIdentifiers identifier,
          const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
          std::shared_ptr<mosaicore::IPMIntegratorProtocol> integrator)
      : ProductFeatureProviderBase(identifier, services, modulekit::SharedDataStorage::create()),
        integrator_(std::move(integrator)) {}
  std::shared_ptr<mosaicore::IPMIntegratorProtocol> ipmIntegrator() const override { return integrator_; }

 private:
  std::shared_ptr<mosaicore::IPMIntegratorProtocol> integrator_;
};

// The services a messaging test needs, each registered under its name.
struct Services {
  Services() {
    registry->register_(features, modulekit::ServiceName::ProductFeatures);
    registry->register_(storage, modulekit::ServiceName::UserStorageProviding);
    registry->register_(provider, modulekit::ServiceName::IPMProvider);
    registry->register_(status, modulekit::ServiceName::ApplicationStatusProviding);
  }

  void addFeature(mosaicore::ProductFeatureIdentifiers identifier,
                  std::shared_ptr<mosaicore::IPMIntegratorProtocol> integrator) {
    features->register_(std::make_shared<Feature>(identifier, registry, std::move(integrator)));
  }

  std::shared_ptr<applicationstatustest::Registry> registry = std::make_shared<applicationstatustest::Registry>();
  std::shared_ptr<mosaicore::ProductFeaturesRegistry> features = mosaicore::ProductFeaturesRegistry::createService(
      registry, nullptr, modulekit::ServiceName::ProductFeatures);
  std::shared_ptr<modulekit::InMemoryUserStorage> storage = std::make_shared<modulekit::InMemoryUserStorage>();
  std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
  std::shared_ptr<applicationstatustest::FakeApplicationStatus> status =
      std::make_shared<applicationstatustest::FakeApplicationStatus>();
};

}  // namespace ipmtest
