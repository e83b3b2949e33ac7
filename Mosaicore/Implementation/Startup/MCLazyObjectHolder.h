#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// Creates an object on first use from a factory and forgets it whenever the application status service
// signals a reset of the product state, so that the next use creates a fresh one. It takes no lock: use
// it on the thread that publishes the product state (the main thread).
template <class T>
class MCLazyObjectHolder : public std::enable_shared_from_this<MCLazyObjectHolder<T>> {
 public:
  using Factory = std::function<std::shared_ptr<T>()>;

  // A holder that follows the product-state resets of the application status service of `services`,
  // which must be registered: a missing one stops the process.
  static std::shared_ptr<MCLazyObjectHolder> create(const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
                                                    Factory factory) {
    dispatch::preconditionOnMainThread();
    auto holder = std::shared_ptr<MCLazyObjectHolder>(new MCLazyObjectHolder(std::move(factory)));
    holder->observeProductStateReset(services);
    return holder;
  }

  virtual ~MCLazyObjectHolder() = default;
  MCLazyObjectHolder(const MCLazyObjectHolder&) = delete;
  MCLazyObjectHolder& operator=(const MCLazyObjectHolder&) = delete;

  // The held object, made by the factory when there is none.
  virtual std::shared_ptr<T> object() {
    dispatch::preconditionOnMainThread();
    if (!_object) _object = factory();
    return _object;
  }

  // Forgets the held object when `reset` is true.
  virtual void handleProductStateReset(bool reset) {
    dispatch::preconditionOnMainThread();
    if (reset) _object.reset();
  }

 protected:
  explicit MCLazyObjectHolder(Factory factory) : factory(std::move(factory)) {}

  toolkit::DisposablesHolder disposables;
  const Factory factory;
  std::shared_ptr<T> _object;

 private:
  void observeProductStateReset(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
    auto status = appStatus(services);
    if (!status) {
      foundation::fatalError("MCLazyObjectHolder: the application status service \"" +
                             modulekit::ServiceName::ApplicationStatusProviding + "\" is not registered");
    }
    std::weak_ptr<MCLazyObjectHolder> weak = this->weak_from_this();
    disposables.append(status->productStateReset()->addObserver(toolkit::ObserverRegistrationOptions{},
                                                                [weak](const bool& reset, const bool&) {
                                                                  if (auto self = weak.lock())
                                                                    self->handleProductStateReset(reset);
                                                                }));
  }
};

}  // namespace mosaicore
