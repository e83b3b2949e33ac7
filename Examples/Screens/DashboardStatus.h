#pragma once

// What the example's dashboard shows besides its widgets: the status items of every registered feature
// and the displayed messages, merged the way the framework merges them, printed as one line whenever the
// shown list changes.

#include <memory>
#include <string>

#include "IPMContent/APIs/Content/IPMContentMetadataDisplayer.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/Dashboard/ProductFeatureStatusInfoMergers.h"
#include "Mosaicore/Implementation/IPM/IPMDisplayableContentStoring.h"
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

// A displayed message as the displayable store keeps it: the message, the operator through which the
// displayer reports on it, and a status item of the dashboard, filed with the features of its category.
// Any thread (immutable).
class MessageStatusItem final : public mosaicore::IPMContentDisplayedContext,
                                public mosaicore::ProductFeatureStatusInfo {
 public:
  MessageStatusItem(ipmcontent::IPMContentMetadata message,
                    std::shared_ptr<ipmcontent::IPMContentMetadataOperating> operator_);

  mosaicore::ProductFeatureMessageInfo messageInfo() const override { return info_; }
  const ipmcontent::IPMContentMetadata& message() const { return message_; }
  const std::shared_ptr<ipmcontent::IPMContentMetadataOperating>& operating() const { return operating_; }

 private:
  ipmcontent::IPMContentMetadata message_;
  std::shared_ptr<ipmcontent::IPMContentMetadataOperating> operating_;
  mosaicore::ProductFeatureMessageInfo info_;
};

// How the dashboard names an item in its line: `error "..."`, `suggestion "..."` or `message "..."`.
std::string describeStatusItem(const mosaicore::ProductFeatureStatusInfo& item);

// The dashboard's status list: every feature's status items concatenated in registration order, merged
// with the displayed messages (while any is displayed, the features' suggestions give way to them).
// Prints "dashboard: status ..." and posts `DashboardStatusDidChangeNotification` on the main queue when
// the shown list differs from the one shown before. Main thread.
class DashboardStatus : public std::enable_shared_from_this<DashboardStatus> {
 public:
  // Subscribes to the features registered with `services`' registry at this moment and to every
  // placement of `messages`.
  static std::shared_ptr<DashboardStatus> create(const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
                                                 std::shared_ptr<mosaicore::IPMDisplayableContentStoring> messages);
  ~DashboardStatus();

  // The list the dashboard shows.
  std::shared_ptr<mosaicore::StatusInfoObservable> statusInformation() const;

 private:
  DashboardStatus() = default;
  void show(const mosaicore::ProductFeatureStatusInfos& items);

  std::shared_ptr<mosaicore::MCMergedStatusManager> features_;
  std::shared_ptr<mosaicore::ProductFeatureStatusInfoIPMMerger> merged_;
  toolkit::DisposablesHolder disposables_;
  std::string shown_;
};

}  // namespace examplescreens
