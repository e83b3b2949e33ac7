#pragma once

// Items, contexts and displayers for the tests of the display side of the messaging pipeline.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "IPMContent/APIs/Content/IPMContentDisplaying.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMContentMetadataDisplayer.h"
#include "IPMContent/APIs/Content/IPMDisplayableContentStoring.h"
#include "IPMContent/Implementation/Content/Detail/IPMContentTracking.h"
#include "IPMContent/Implementation/Content/IPMDisplayableContentStorage.h"
#include "Platform/Dispatch/Dispatch.h"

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
// displayers may share. It takes the items whose identifiers or texts it is given and keeps their
// operators.
class ScriptedDisplayer final : public IPMContentMetadataDisplayer {
 public:
  ScriptedDisplayer(std::string name, std::shared_ptr<std::vector<std::string>> journal,
                    std::optional<bool> vote = std::nullopt, std::vector<std::string> takes = {})
      : name_(std::move(name)), journal_(std::move(journal)), vote_(vote), takes_(std::move(takes)) {}

  std::shared_ptr<IPMDisplayableContentStoring> storage() const override { return storage_; }
  std::optional<bool> isValid(const IPMContentMetadataProtocol& content) override {
    note("isValid " + content.uniqueId());
    std::lock_guard lock(mutex_);
    for (const auto& key : {content.uniqueId(), content.text()}) {
      if (auto found = opinions_.find(key); found != opinions_.end()) return found->second;
    }
    return vote_;
  }
  // Answers `valid` for the item of that identifier or text (parsed items get new identifiers) instead
  // of the general vote.
  void opine(const std::string& item, bool valid) {
    std::lock_guard lock(mutex_);
    opinions_[item] = valid;
  }
  void willDisplay(IPMContentPlacement placement) override {
    note("willDisplay " + std::string(foundation::rawValue(placement)));
  }
  bool display(const IPMContentMetadataProtocol& content,
               const std::shared_ptr<IPMContentMetadataOperating>& operator_) override {
    note("display " + content.uniqueId());
    for (const auto& taken : takes_) {
      if (taken == content.uniqueId() || taken == content.text()) {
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
  std::map<std::string, bool> opinions_;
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

// A server document of `count` items whose texts are "item 0", "item 1", ... and whose priorities
// follow their position; every item counts its downloads under "downloads" and its views under "views".
inline std::string serverDocument(int count) {
  nlohmann::json items = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    items.push_back({
        {"Action",
         {{"ButtonCaption", "Open"},
          {"FncName", "napi::app.windowManager.ShowMainWindow"},
          {"Params", {R"({"route":"scan"})"}}}},
        {"ActionTracking", {"https://t.example/action"}},
        {"Category", "Smart Scan"},
        {"Counters",
         {{"Action", nlohmann::json::array()},
          {"Close", nlohmann::json::array()},
          {"Download", {{{"name", "downloads"}, {"age", 86400}}}},
          {"View", {{{"name", "views"}, {"age", 86400}, {"count", 3}}}}}},
        {"CloseTracking", nlohmann::json::array()},
        {"CustomColor", "primary"},
        {"Desc", "item " + std::to_string(i)},
        {"Priority", i},
        {"Title", "Title <span class=\"color-critical\">" + std::to_string(i) + "</span>"},
        {"ViewTracking", {"https://t.example/view?n=" + std::to_string(i)}},
    });
  }
  return items.dump();
}

inline std::vector<std::string> texts(const std::vector<IPMContentMetadata>& items) {
  std::vector<std::string> result;
  for (const auto& item : items) result.push_back(item.text());
  return result;
}

// Shows nothing; writes down what it was asked to show and clear, and on which thread.
class RecordingDisplay final : public IPMContentDisplaying {
 public:
  struct Shown {
    IPMContentPlacement placement;
    std::vector<std::string> texts;
    bool onMain;
  };
  void display(const std::vector<IPMContentMetadata>& items, IPMContentPlacement for_) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(Shown{for_, testing::texts(items), dispatch::isMainThread()});
  }
  void clear(IPMContentPlacement placement) override {
    std::lock_guard lock(mutex_);
    cleared_.push_back(placement);
  }
  std::vector<Shown> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<IPMContentPlacement> cleared() const {
    std::lock_guard lock(mutex_);
    return cleared_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  std::vector<IPMContentPlacement> cleared_;
};

// Answers every placement with one address, or fails with the given error.
class FixedURLBuilder final : public IPMContentURLBuilding {
 public:
  explicit FixedURLBuilder(std::optional<foundation::URL> url, IPMErrors failure = IPMErrors::invalidRequest())
      : url_(std::move(url)), failure_(failure) {}
  std::shared_ptr<toolkit::Promise<foundation::URL, IPMErrors>> url(IPMContentPlacement) override {
    if (url_) return toolkit::Promise<foundation::URL, IPMErrors>::value(*url_);
    return toolkit::Promise<foundation::URL, IPMErrors>::error(failure_);
  }
  void set(std::optional<foundation::URL> url) { url_ = std::move(url); }

 private:
  std::optional<foundation::URL> url_;
  IPMErrors failure_;
};

inline foundation::Data bytes(const std::string& text) { return foundation::Data(text.begin(), text.end()); }

}  // namespace ipmcontent::testing
