#pragma once

// The system permissions the product holds or lacks, and where the application publishes them.

#include <memory>

#include "ModuleKit/Services/SystemAccessRights.h"
#include "Platform/Foundation/Object.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The set of system access rights; the onboarding service of the module host speaks it too.
using SystemAccessRights = modulekit::SystemAccessRights;

// Which rights are known to be granted and which known to be lacking; a right in neither set has not been
// determined yet, and no right is ever in both. Plain value; any thread.
struct SystemRightsStatus {
  SystemAccessRights acquired;
  SystemAccessRights missing;
  // Whether the status has been synchronised with the system.
  bool synchronized = false;

  // Marks the rights as lacking.
  void setMissing(SystemAccessRights right) {
    acquired = acquired.subtracting(right);
    missing = missing | right;
  }
  // Marks the rights as granted.
  void setAcquired(SystemAccessRights right) {
    acquired = acquired | right;
    missing = missing.subtracting(right);
  }
  // Marks the rights as not determined.
  void clear(SystemAccessRights right) {
    acquired = acquired.subtracting(right);
    missing = missing.subtracting(right);
  }
  // Whether every right of the argument is lacking.
  bool isMissing(SystemAccessRights right) const { return missing.contains(right); }
  // Whether every right of the argument is granted.
  bool isAcquired(SystemAccessRights right) const { return acquired.contains(right); }

  // Any right lacking.
  bool haveAnyIssues() const { return lacksAnyOf(SystemAccessRights{127}); }
  // A right the shields need lacking: full disk access, extensions, proxy, certificate.
  bool haveAnyShieldIssues() const {
    return lacksAnyOf(SystemAccessRights::fda | SystemAccessRights::kext | SystemAccessRights::sext |
                      SystemAccessRights::proxy | SystemAccessRights::cert);
  }
  // A driver right lacking: kernel or system extension, proxy.
  bool haveDriverIssues() const {
    return lacksAnyOf(SystemAccessRights::kext | SystemAccessRights::sext | SystemAccessRights::proxy);
  }
  bool haveScanIssues() const { return lacksAnyOf(SystemAccessRights::scan); }

  friend bool operator==(const SystemRightsStatus&, const SystemRightsStatus&) = default;

 private:
  bool lacksAnyOf(SystemAccessRights rights) const { return !(missing & rights).isEmpty(); }
};

// Publishes the current rights status. Implemented by the host; its other operations are the host's.
// Threads as the implementation says.
class SystemRightsManaging : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<toolkit::RxObservable<SystemRightsStatus>> rightsStatus() const = 0;
};

}  // namespace mosaicore
