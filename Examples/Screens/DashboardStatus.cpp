#include "Examples/Screens/DashboardStatus.h"

#include "Examples/Shared/ExampleVocabulary.h"
#include "Mosaicore/Implementation/IPM/IPMContentFeatureCategory.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace examplescreens {

namespace {

// A feature as a source of the merger: its status items as it publishes them. Any thread.
class FeatureStatusSource final : public mosaicore::MCProductFeatureStatusInfoSource {
 public:
  explicit FeatureStatusSource(std::shared_ptr<mosaicore::ProductFeatureProviding> feature)
      : feature_(std::move(feature)) {}
  std::shared_ptr<mosaicore::StatusInfoObservable> statusInformation() const override {
    return feature_->statusInformation();
  }

 private:
  std::shared_ptr<mosaicore::ProductFeatureProviding> feature_;
};

}  // namespace

MessageStatusItem::MessageStatusItem(ipmcontent::IPMContentMetadata message,
                                     std::shared_ptr<ipmcontent::IPMContentMetadataOperating> operator_)
    : message_(std::move(message)),
      operating_(std::move(operator_)),
      info_{mosaicore::featureCategory(message_.category()), mosaicore::ProductFeatureMessageInfo::Type::suggestion,
            mosaicore::ProductFeatureMessageInfo::Priority::medium} {}

std::string describeStatusItem(const mosaicore::ProductFeatureStatusInfo& item) {
  if (const auto* own = dynamic_cast<const ExampleStatusItem*>(&item)) {
    const bool error = own->messageInfo().type == mosaicore::ProductFeatureMessageInfo::Type::error;
    return std::string(error ? "error" : "suggestion") + " \"" + own->title() + "\"";
  }
  if (const auto* message = dynamic_cast<const MessageStatusItem*>(&item)) {
    return "message \"" + message->message().title().text + "\"";
  }
  return "item";
}

std::shared_ptr<DashboardStatus> DashboardStatus::create(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
    std::shared_ptr<mosaicore::IPMDisplayableContentStoring> messages) {
  auto status = std::shared_ptr<DashboardStatus>(new DashboardStatus());
  mosaicore::MCMergedStatusManager::Sources sources;
  if (auto registry = mosaicore::features(services)) {
    for (const auto& feature : registry->providers()) sources.push_back(std::make_shared<FeatureStatusSource>(feature));
  }
  status->features_ = mosaicore::MCMergedStatusManager::create(std::move(sources));
  status->merged_ = mosaicore::ProductFeatureStatusInfoIPMMerger::create(status->features_->statusInformation(),
                                                                         std::move(messages));
  std::weak_ptr<DashboardStatus> weakStatus = status;
  // The merger recomputes on the thread that changed a source; the dashboard shows on the main queue.
  status->disposables_.append(status->statusInformation()->addObserver(
      toolkit::ObserverRegistrationOptions::invokeNow, dispatch::DispatchQueue::main(),
      [weakStatus](const mosaicore::ProductFeatureStatusInfos& items, const mosaicore::ProductFeatureStatusInfos&) {
        if (auto self = weakStatus.lock()) self->show(items);
      }));
  return status;
}

DashboardStatus::~DashboardStatus() = default;

std::shared_ptr<mosaicore::StatusInfoObservable> DashboardStatus::statusInformation() const {
  return merged_->statusInformation();
}

void DashboardStatus::show(const mosaicore::ProductFeatureStatusInfos& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + describeStatusItem(*item);
  if (text.empty()) text = "none";
  // Every source change republishes; the dashboard tells only of a list that looks different.
  if (text == shown_) return;
  shown_ = text;
  example::printLine("dashboard: status " + text);
  foundation::NotificationCenter::defaultCenter()->post(example::DashboardStatusDidChangeNotification);
}

}  // namespace examplescreens
