#pragma once

// What the example's dashboard shows besides its widgets: the status items of every registered feature,
// merged the way the framework merges them, printed as one line whenever the shown list changes.

#include <memory>
#include <string>

#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/Dashboard/ProductFeatureStatusInfoMergers.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureStatusInfo.h"
#include "ToolKit/EventsAndObservers.h"

namespace examplescreens {

// A status item of one of the example's features: a title, and the kind the dashboard orders by. Any
// thread (immutable).
class ExampleStatusItem final : public mosaicore::ProductFeatureStatusInfo {
 public:
  ExampleStatusItem(std::string title, mosaicore::ProductFeatureMessageInfo info)
      : title_(std::move(title)), info_(info) {}

  mosaicore::ProductFeatureMessageInfo messageInfo() const override { return info_; }
  const std::string& title() const { return title_; }

 private:
  std::string title_;
  mosaicore::ProductFeatureMessageInfo info_;
};

// How the dashboard names an item in its line: `error "..."`, `suggestion "..."` or `message "..."`.
std::string describeStatusItem(const mosaicore::ProductFeatureStatusInfo& item);

// The dashboard's status list: every feature's status items concatenated in registration order. Prints
// "dashboard: status ..." and posts `DashboardStatusDidChangeNotification` on the main queue when the
// shown list differs from the one shown before. Main thread.
class DashboardStatus : public std::enable_shared_from_this<DashboardStatus> {
 public:
  // Subscribes to the features registered with `services`' registry at this moment.
  static std::shared_ptr<DashboardStatus> create(const std::shared_ptr<modulekit::SharedServicesProtocol>& services);
  ~DashboardStatus();

  // The list the dashboard shows.
  std::shared_ptr<mosaicore::StatusInfoObservable> statusInformation() const;

 private:
  DashboardStatus() = default;
  void show(const mosaicore::ProductFeatureStatusInfos& items);

  std::shared_ptr<mosaicore::MCMergedStatusManager> merged_;
  toolkit::DisposablesHolder disposables_;
  std::string shown_;
};

}  // namespace examplescreens
