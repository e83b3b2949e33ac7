#include "ModuleKit/ModuleProtocols.h"

#include <utility>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace modulekit {

std::shared_ptr<DataStorageAccessProtocol> SharedModuleConcreteProtocol::localCache() const {
  std::lock_guard lock(mutex_);
  return localCache_;
}

void SharedModuleConcreteProtocol::setLocalCache(std::shared_ptr<DataStorageAccessProtocol> localCache) {
  dispatch::preconditionOnMainThread();
  std::shared_ptr<DataStorageAccessProtocol> previous;
  std::lock_guard lock(mutex_);
  previous = std::exchange(localCache_, std::move(localCache));
}

std::shared_ptr<SharedServicesProtocol> SharedModuleConcreteProtocol::sharedServices() const {
  std::lock_guard lock(mutex_);
  return sharedServices_.lock();
}

void SharedModuleConcreteProtocol::setSharedServices(const std::shared_ptr<SharedServicesProtocol>& sharedServices) {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(mutex_);
  sharedServices_ = sharedServices;
}

std::vector<ServiceMapping> SharedModuleConcreteProtocol::servicesMapping() const { return {}; }

void SharedModuleConcreteProtocol::initializeSharedModuleDefault(
    const std::shared_ptr<SharedServicesProtocol>& services) {
  dispatch::preconditionOnMainThread();
  setSharedServices(services);
  auto makeCache = localCacheType();
  setLocalCache(makeCache ? makeCache() : nullptr);
  auto cache = localCache();
  for (const auto& entry : servicesMapping()) {
    if (!entry.type) foundation::fatalError("The services mapping names no service type for " + entry.name);
    services->register_(entry.type(services, cache, entry.name), entry.name);
  }
}

}  // namespace modulekit
