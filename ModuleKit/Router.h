#pragma once

#include <memory>
#include <vector>

#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The navigation engine of the module host: finds the user-interface module and the navigator window of a
// requested route and has it shown. The module manager creates the one router during start-up, after the
// user-interface modules are loaded. Main thread.
class Router : public std::enable_shared_from_this<Router> {
 public:
  // A router over the user-interface modules in load order (the application's own module last), with no
  // navigators, no history and no pending navigation. The registry owns the router and is kept weakly.
  static std::shared_ptr<Router> create(std::vector<UIModuleItem> moduleItems,
                                        const std::shared_ptr<SharedServicesProtocol>& sharedServices);

  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;
  virtual ~Router() = default;

  // The user-interface modules in load order; never changes.
  const std::vector<UIModuleItem>& moduleItems() const { return moduleItems_; }
  // The registry, or null once it is gone.
  std::shared_ptr<SharedServicesProtocol> sharedServices() const { return sharedServices_.lock(); }

 protected:
  Router(std::vector<UIModuleItem> moduleItems, const std::shared_ptr<SharedServicesProtocol>& sharedServices);

 private:
  std::vector<UIModuleItem> moduleItems_;
  std::weak_ptr<SharedServicesProtocol> sharedServices_;
};

}  // namespace modulekit
