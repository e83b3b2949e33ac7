#pragma once

// Items, contexts and displayers for the tests of the display side of the messaging pipeline.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMDisplayableContentStoring.h"

namespace ipmcontent::testing {

inline foundation::URL testURL(const std::string& text) { return *foundation::URL::string(text); }

// An item with the given identifier and the parts the pipeline looks at; the rest is fixed.
inline IPMContentMetadata roadItem(std::string uniqueId, std::int32_t priority = 1,
                                   IPMContentPlacement placement = IPMContentPlacement::messages,
                                   IPMContentCounters counters = {}, IPMContentEventTracking tracking = {}) {
  return IPMContentMetadata(std::move(uniqueId), placement, IPMContentCategories::general, priority, std::nullopt,
                            std::nullopt, std::nullopt, IPMContentTitle("Title", IPMContentHighlight::ok), "Text",
                            IPMContentAction("Open", IPMContentColorSchemes::primary, "napi::app.open", {}), false,
                            std::move(tracking), std::move(counters));
}

// A host's context: the identifier of the item it stands for.
struct NamedContext final : IPMContentDisplayedContext {
  explicit NamedContext(std::string name) : name(std::move(name)) {}
  std::string name;
};

inline std::shared_ptr<IPMContentDisplayedContext> context(std::string name) {
  return std::make_shared<NamedContext>(std::move(name));
}

// The names of a placement store's contexts, in its order.
inline std::vector<std::string> names(const IPMDisplayableContentPlacementStoring& store) {
  std::vector<std::string> result;
  for (const auto& each : store.data()) result.push_back(std::dynamic_pointer_cast<NamedContext>(each)->name);
  return result;
}

}  // namespace ipmcontent::testing
