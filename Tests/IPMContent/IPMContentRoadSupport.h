#pragma once

// Items, contexts and displayers for the tests of the display side of the messaging pipeline.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMContentMetadataDisplayer.h"
#include "IPMContent/APIs/Content/IPMContentPipelineParts.h"
#include "IPMContent/APIs/Content/IPMDisplayableContentStoring.h"
#include "IPMContent/Implementation/Content/Detail/IPMContentTracking.h"
#include "IPMContent/Implementation/Content/IPMDisplayableContentStorage.h"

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

// A host displayer that answers as told and writes down what it was asked, in one journal that several
// displayers may share. It takes the items whose identifiers it is given and keeps their operators.
class ScriptedDisplayer final : public IPMContentMetadataDisplayer {
 public:
  ScriptedDisplayer(std::string name, std::shared_ptr<std::vector<std::string>> journal,
                    std::optional<bool> vote = std::nullopt, std::vector<std::string> takes = {})
      : name_(std::move(name)), journal_(std::move(journal)), vote_(vote), takes_(std::move(takes)) {}

  std::shared_ptr<IPMDisplayableContentStoring> storage() const override { return storage_; }
  std::optional<bool> isValid(const IPMContentMetadataProtocol& content) override {
    note("isValid " + content.uniqueId());
    return vote_;
  }
  void willDisplay(IPMContentPlacement placement) override {
    note("willDisplay " + std::string(foundation::rawValue(placement)));
  }
  bool display(const IPMContentMetadataProtocol& content,
               const std::shared_ptr<IPMContentMetadataOperating>& operator_) override {
    note("display " + content.uniqueId());
    for (const auto& taken : takes_) {
      if (taken == content.uniqueId()) {
        std::lock_guard lock(mutex_);
        operators_.push_back(operator_);
        storage_->impl(content.placement())->insert(context(content.uniqueId()), content);
        return true;
      }
    }
    return false;
  }
  void didDisplay(IPMContentPlacement placement) override {
    note("didDisplay " + std::string(foundation::rawValue(placement)));
  }

  std::vector<std::shared_ptr<IPMContentMetadataOperating>> operators() const {
    std::lock_guard lock(mutex_);
    return operators_;
  }
  const std::shared_ptr<IPMDisplayableContentStorage>& concreteStorage() const { return storage_; }

 private:
  void note(const std::string& what) {
    std::lock_guard lock(mutex_);
    journal_->push_back(name_ + ": " + what);
  }

  std::string name_;
  std::shared_ptr<std::vector<std::string>> journal_;
  std::optional<bool> vote_;
  std::vector<std::string> takes_;
  std::shared_ptr<IPMDisplayableContentStorage> storage_ = std::make_shared<IPMDisplayableContentStorage>();
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<IPMContentMetadataOperating>> operators_;
};

class FixedDisplayers final : public IPMContentDisplayersRegistrator {
 public:
  explicit FixedDisplayers(std::vector<std::shared_ptr<IPMContentMetadataDisplayer>> displayers = {})
      : displayers_(std::move(displayers)) {}
  std::vector<std::shared_ptr<IPMContentMetadataDisplayer>> displayers() const override { return displayers_; }

 private:
  std::vector<std::shared_ptr<IPMContentMetadataDisplayer>> displayers_;
};

// Writes down the counter events handed to it.
class RecordingCounters final : public IPMContentCounterCookiesManaging {
 public:
  struct Recorded {
    IPMContentEventTypes event;
    std::vector<std::string> names;
  };
  void recordCounterEvent(IPMContentEventTypes event, const std::vector<IPMContentCounter>& counters) override {
    Recorded entry{event, {}};
    for (const auto& counter : counters) entry.names.push_back(counter.name);
    std::lock_guard lock(mutex_);
    recorded_.push_back(std::move(entry));
  }
  std::map<std::string, std::string> counterCookieRequestHeaders() override { return {}; }
  std::vector<IPMContentMetadata> evaluate(const std::vector<IPMContentMetadata>& contents, IPMContentPlacement,
                                           const IPMContentMetadataValidating& with) override {
    std::vector<IPMContentMetadata> chosen;
    for (const auto& item : contents) {
      if (with.isValid(item)) chosen.push_back(item);
    }
    return chosen;
  }
  std::vector<Recorded> recorded() const {
    std::lock_guard lock(mutex_);
    return recorded_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Recorded> recorded_;
};

// Writes down the items removed from it; holds nothing.
class RecordingCache final : public IPMContentCaching {
 public:
  std::optional<IPMContentCacheContent> cachedContent(IPMContentPlacement) override { return std::nullopt; }
  void storeCachedContent(const std::vector<IPMContentMetadata>&, int, IPMContentPlacement) override {}
  void removeCachedItem(const IPMContentMetadata& item) override {
    std::lock_guard lock(mutex_);
    removed_.push_back(item.uniqueId());
  }
  void clearCachedContent(IPMContentPlacement) override {}
  std::vector<std::string> removed() const {
    std::lock_guard lock(mutex_);
    return removed_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> removed_;
};

// Writes down the tracking addresses requested through it.
class RecordingTracking final : public detail::IPMContentTrackingRequesting {
 public:
  void request(const foundation::URL& url) override {
    std::lock_guard lock(mutex_);
    requested_.push_back(url.absoluteString());
  }
  std::vector<std::string> requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> requested_;
};

}  // namespace ipmcontent::testing
