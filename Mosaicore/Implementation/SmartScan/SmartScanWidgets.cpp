#include "Mosaicore/Implementation/SmartScan/SmartScanWidgets.h"

#include <algorithm>

namespace mosaicore {

namespace {

SmartScanWidgetState::Factory factory(SmartScanWidgetState::Status status) {
  return [status](std::optional<std::string> message) { return SmartScanWidgetState{status, std::move(message)}; };
}

}  // namespace

const SmartScanWidgetState::Factory SmartScanWidgetState::success = factory(Status::success);
const SmartScanWidgetState::Factory SmartScanWidgetState::resolvableFix = factory(Status::resolvableFix);
const SmartScanWidgetState::Factory SmartScanWidgetState::resolvableInstall = factory(Status::resolvableInstall);
const SmartScanWidgetState::Factory SmartScanWidgetState::upsellIssue = factory(Status::upsellIssue);
const SmartScanWidgetState::Factory SmartScanWidgetState::irelevant = factory(Status::irelevant);
const std::function<SmartScanWidgetState()> SmartScanWidgetState::fetching = [] {
  return SmartScanWidgetState{Status::fetching, std::nullopt};
};

SmartScanFeatureWidgets smartScanWidgets(const ProductFeaturesRegistrator& registry, SmartScanFeaturePlacement for_) {
  std::vector<std::pair<int, std::shared_ptr<SmartScanWidgetProvider>>> ordered;
  for (const auto& feature : registry.providers()) {
    for (const auto& contributed : feature->smartScanWidgets()) {
      auto widget = std::dynamic_pointer_cast<SmartScanWidgetProvider>(contributed);
      if (!widget) continue;
      if (std::optional<int> order = widget->order(for_)) ordered.emplace_back(*order, std::move(widget));
    }
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  SmartScanFeatureWidgets result;
  result.reserve(ordered.size());
  for (auto& entry : ordered) result.push_back(std::move(entry.second));
  return result;
}

}  // namespace mosaicore
