#pragma once

// The notification service: shows the application's notifications and keeps the notification area.

#include <memory>

#include "ModuleKit/Services/NotificationDisplaying.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/Notifications/NotificationVocabulary.h"

namespace mosaicore {

// The notification service: shows notifications and keeps the notification area's feed. The host
// implements it, with the operations it needs, and registers it under `ServiceName::NotificationDisplaying`.
// Main thread.
class NotificationDisplaying : public virtual modulekit::NotificationDisplaying, public virtual NotificationAreaFeed {};

// The service under `ServiceName::NotificationDisplaying` when it adopts `NotificationDisplaying`, else
// null (also for a null registry). Does what the registry's `service(name)` does about threads.
inline std::shared_ptr<NotificationDisplaying> notificationsDisplay(modulekit::SharedServicesProtocol& services) {
  return services.serviceAs<NotificationDisplaying>(modulekit::ServiceName::NotificationDisplaying);
}
inline std::shared_ptr<NotificationDisplaying> notificationsDisplay(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  return services ? notificationsDisplay(*services) : nullptr;
}

}  // namespace mosaicore
