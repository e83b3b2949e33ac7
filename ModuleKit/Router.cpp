#include "ModuleKit/Router.h"

namespace modulekit {

Router::Router(std::vector<UIModuleItem> moduleItems, const std::shared_ptr<SharedServicesProtocol>& sharedServices)
    : moduleItems_(std::move(moduleItems)), sharedServices_(sharedServices) {}

std::shared_ptr<Router> Router::create(std::vector<UIModuleItem> moduleItems,
                                       const std::shared_ptr<SharedServicesProtocol>& sharedServices) {
  return std::shared_ptr<Router>(new Router(std::move(moduleItems), sharedServices));
}

}  // namespace modulekit
