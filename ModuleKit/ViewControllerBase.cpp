/*
 * Keeps what a screen was created with and supplies defaults for the hooks a navigator calls. The
 * routing context is stored and read on the main thread, and the history default reads it back.
 * Interface file and bundle are both derived from the class name, so overriding that one method
 * redirects both.
 */
#include "ModuleKit/ViewControllerBase.h"

#include <typeinfo>

#include "ModuleKit/Detail/ClassNames.h"
#include "Platform/Dispatch/Precondition.h"

namespace modulekit {

ViewControllerBase::ViewControllerBase(const std::shared_ptr<SharedServicesProtocol>& sharedServices,
                                       std::shared_ptr<DataStorageAccessProtocol> localCache,
                                       ViewControllerSetupContext context)
    : localCache_(std::move(localCache)), sharedServices_(sharedServices), context_(std::move(context)) {}

ContextDictionary ViewControllerBase::routingContextData() const {
  dispatch::preconditionOnMainThread();
  return routingContextData_;
}

void ViewControllerBase::setRoutingContextData(ContextDictionary routingContextData) {
  dispatch::preconditionOnMainThread();
  routingContextData_ = std::move(routingContextData);
}

std::shared_ptr<Navigator> ViewControllerBase::associatedNavigator() const {
  dispatch::preconditionOnMainThread();
  // Null before a navigator is set and after it has been destroyed, so callers must check.
  return associatedNavigator_.lock();
}

bool ViewControllerBase::canResignScreenOwnership(const std::shared_ptr<RejectedNavigationContextProtocol>&) {
  return true;
}

void ViewControllerBase::willRemoveFromNavigator() {}

void ViewControllerBase::didRemoveFromNavigator() {}

void ViewControllerBase::willAddToNavigator() {}

void ViewControllerBase::screenTransitionDidEnd() {}

// Calls the virtual getter, so a screen that overrides it also changes what the history saves.
ContextDictionary ViewControllerBase::provideContextDataForHistory() { return routingContextData(); }

// Dereferencing gives the dynamic type: a screen shop::CartScreen is named "shop.CartScreen", and
// its interface file "CartScreen". Inside this base class's constructor it would still name the
// base.
std::string ViewControllerBase::className() const { return detail::dynamicClassName(typeid(*this)); }

std::optional<std::string> ViewControllerBase::nibName() const { return detail::classNameWithoutModule(className()); }

std::shared_ptr<foundation::Bundle> ViewControllerBase::nibBundle() const {
  return detail::bundleForClassName(className());
}

}  // namespace modulekit
