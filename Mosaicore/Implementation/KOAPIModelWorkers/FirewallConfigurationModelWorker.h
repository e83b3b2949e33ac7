#pragma once

// The firewall's per-shield worker, and the content of the back end's firewall-rules notification.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/KOAPIModelWorkers/PerShieldConfigurationModelWorkers.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/KOAPI/KOAPIShieldsConfiguration.h"

namespace mosaicore {

// The firewall's worker (see `detail::SingleShieldConfigurationModelWorker`). Its `syncQueue` is the
// internal model's queue "config": work a holder submits there runs in order with this worker's writes.
class FirewallConfigurationModelWorker final
    : public detail::SingleShieldConfigurationModelWorker<detail::FirewallRow> {
 public:
  [[nodiscard]] static std::shared_ptr<FirewallConfigurationModelWorker> create(
      ModelWorkerStart start,
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) {
    return std::shared_ptr<FirewallConfigurationModelWorker>(new FirewallConfigurationModelWorker(start, factory));
  }
  [[nodiscard]] static std::shared_ptr<FirewallConfigurationModelWorker> create(
      bool oneShot, const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) {
    return create(modelWorkerStart(oneShot), factory);
  }
  // The name of the firewall-rules notification, which no worker observes; created once on first use.
  // Observe it with `toolkit::NotificationCenterObservingWithPayload<FirewallRulesChangedPayload>`.
  static const std::string& RulesChangedNotification();

  const std::shared_ptr<dispatch::DispatchQueue>& syncQueue() const { return internalModel()->syncQueue(); }

 private:
  using SingleShieldConfigurationModelWorker::SingleShieldConfigurationModelWorker;
};

// What a firewall-rules notification carries. A plain value; usable from any thread.
struct FirewallRulesChangedPayload {
  // The application whose rules changed; none when the notification names none (or an empty one).
  std::optional<std::string> bundleId;
  // The rules as the back end sent them.
  std::vector<std::shared_ptr<koapi::KOAPIFWRuleProtocol>> rules;

  // The payload of a notification; none without user info, or without a list of rules under
  // "KOAPIFirewallRulesKey" whose every element adopts `KOAPIFWRuleProtocol`.
  static std::optional<FirewallRulesChangedPayload> fromNotification(const foundation::Notification& notification);
};

}  // namespace mosaicore
