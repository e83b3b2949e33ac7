#pragma once

// A location-services watcher kept together with the subscriptions made on it.

#include <memory>
#include <utility>

#include "Platform/Foundation/Object.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// A watcher of the system's location services, which the application supplies; the framework only keeps
// it. Main thread.
class LocationServicesObserverProtocol : public virtual foundation::Object {
 public:
  // Whether location services are switched on for the system, as an observable.
  virtual std::shared_ptr<toolkit::RxObservable<bool>> locationServicesEnabled() const = 0;
  // Whether the application may use location services, as an observable.
  virtual std::shared_ptr<toolkit::RxObservable<bool>> authorized() const = 0;
  // Asks the user to let the application use location services.
  virtual void requestAuthorization() = 0;
};

// One watcher with the holder of the subscriptions made on it, so that both are released and disposed
// together. Copies share the watcher and the holder. Plain value; main thread, like the watcher.
struct LocationServicesObserverContext {
  const std::shared_ptr<LocationServicesObserverProtocol> watcher;
  const std::shared_ptr<toolkit::DisposablesHolder> dispoables;

  // Keeps `watcher` with a new, empty holder.
  explicit LocationServicesObserverContext(std::shared_ptr<LocationServicesObserverProtocol> watcher)
      : watcher(std::move(watcher)), dispoables(std::make_shared<toolkit::DisposablesHolder>()) {}
};

}  // namespace mosaicore
