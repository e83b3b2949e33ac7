#pragma once

// A user-interface module whose route tables can be written, so that the features it registers bring
// their routes into them.

#include <functional>
#include <memory>
#include <mutex>

#include "ModuleKit/UIModuleConcreteProtocol.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviding.h"

namespace mosaicore {

// A user-interface module answered from route tables that it keeps itself: a module sets its own routes
// (usually in its constructor) and registers its features between its `initialize` and its `start`, which
// makes the route verifier from the tables as they are then. Main thread; the tables may be read from
// any thread.
class MCUIModuleProtocol : public virtual modulekit::UIModuleConcreteProtocol {
 public:
  // The stored route table. Starts empty.
  RouteMapping routeMapping() const override;
  virtual void setRouteMapping(RouteMapping routeMapping);
  // Changes the stored table in place; `change` runs on the calling thread, without a lock held.
  virtual void modifyRouteMapping(const std::function<void(RouteMapping&)>& change);
  // The stored depths. Start empty.
  RouteDepthMapping routeDepthMapping() const override;
  virtual void setRouteDepthMapping(RouteDepthMapping routeDepthMapping);
  virtual void modifyRouteDepthMapping(const std::function<void(RouteDepthMapping&)>& change);

  // Registers a feature of this module with the feature registry, then takes its routes and depths into
  // the module's tables (a route the module already has takes the feature's entry). The process stops,
  // before anything is registered, when the module has already started (its route verifier is set), has
  // not been initialised (no registry), or the registry has no feature registry.
  void registerFeature(const std::shared_ptr<ProductFeatureProviderBase>& feature);

 private:
  mutable std::mutex tablesMutex_;
  RouteMapping routeMapping_;
  RouteDepthMapping routeDepthMapping_;
};

}  // namespace mosaicore
