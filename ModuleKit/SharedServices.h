#pragma once

// The shared-services registry that every module, navigator and screen receives, and the contracts of the
// services stored in it.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "ModuleKit/DataStorage.h"
#include "Platform/Foundation/Object.h"

namespace modulekit {

// The marker every service of the registry adopts; the framework's service interfaces refine it. Each
// service says on which threads it may be used.
class BackgroundServiceProtocol : public virtual foundation::Object {};

// The registry of shared services, looked up by name, with the process-wide shared data cache. The
// module manager is the one registry. Its members may be called from any thread.
class SharedServicesProtocol : public virtual foundation::Object {
 public:
  // The one process-wide shared data cache.
  virtual std::shared_ptr<DataStorageAccessProtocol> sharedDataStorage() const = 0;
  // True while the application runs as an agent (accessory activation policy).
  virtual bool isAppAgentized() const = 0;
  // The service stored under exactly `name` (case-sensitive), or null.
  virtual std::shared_ptr<BackgroundServiceProtocol> service(const std::string& name) = 0;
  // Stores `service` under `name`, releasing a service stored there before. One object may be stored
  // under several names.
  virtual void register_(std::shared_ptr<BackgroundServiceProtocol> service, const std::string& name) = 0;

  // The service stored under `name` when it adopts `P`, else null. Never registers and never caches.
  template <class P>
  std::shared_ptr<P> serviceAs(const std::string& name) {
    return std::dynamic_pointer_cast<P>(service(name));
  }
};

// A service type that modules can list in their services mapping to have it created for them. Adopters
// provide `static std::shared_ptr<T> createService(const std::shared_ptr<SharedServicesProtocol>&
// sharedServices, const std::shared_ptr<DataStorageAccessProtocol>& localCache, const std::string&
// serviceName)`. The registry owns the services it stores: a service that keeps the registry holds it
// weakly. Created on the main thread during start-up.
class BackgroundServiceConcreteProtocol : public virtual BackgroundServiceProtocol {};

// A service type used as a value: creates one service for the registry, the creating module's local
// cache and the name it will be registered under.
using ServiceType = std::function<std::shared_ptr<BackgroundServiceProtocol>(
    const std::shared_ptr<SharedServicesProtocol>& sharedServices,
    const std::shared_ptr<DataStorageAccessProtocol>& localCache, const std::string& serviceName)>;

// The service type `T` as a value.
template <class T>
ServiceType serviceType() {
  static_assert(std::is_base_of_v<BackgroundServiceConcreteProtocol, T>,
                "a service type adopts BackgroundServiceConcreteProtocol");
  return [](const std::shared_ptr<SharedServicesProtocol>& sharedServices,
            const std::shared_ptr<DataStorageAccessProtocol>& localCache, const std::string& serviceName) {
    return std::shared_ptr<BackgroundServiceProtocol>(T::createService(sharedServices, localCache, serviceName));
  };
}

// The names under which services are registered. The framework adds its names to this namespace.
// The names of the services the framework knows are in "ModuleKit/Services/ServiceNames.h", and their typed
// accessors (`modulekit::dock(services)`, ...) in "ModuleKit/Services/ServiceAccessors.h".
namespace ServiceName {
// The analytics service to which the router reports the screens it shows.
inline const std::string AnalyticsReporting = "ModuleKit.ServiceName.AnalyticsReporting";
}  // namespace ServiceName

// The menu-bar controller an application may provide; the module manager hands it the registry during
// start-up. Main thread.
class StatusBarProtocol : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<SharedServicesProtocol> sharedServices() const = 0;
  // Set by the module manager to itself; the manager owns the controller, so keep it weakly.
  virtual void setSharedServices(const std::shared_ptr<SharedServicesProtocol>& sharedServices) = 0;
};

}  // namespace modulekit
