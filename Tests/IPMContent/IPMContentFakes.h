#pragma once

// Stand-ins of the host's parts for the tests of the messaging pipeline: a key-value storage in memory
// that can be told to fail, a clock set by hand, an item builder and a validator from a predicate.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "IPMContent/APIs/Content/IPMContentCounterCookiesManaging.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMContentStoring.h"
#include "Platform/Foundation/Error.h"

namespace ipmcontent::testing {

class MemoryContentStorage : public IPMContentStoring {
 public:
  void setDouble(double value, const std::string& forKey) override { setJSON(value, forKey); }
  std::optional<double> double_(const std::string& forKey) const override {
    std::lock_guard lock(mutex_);
    auto found = values_.find(forKey);
    if (found == values_.end() || !found->second.is_number()) return std::nullopt;
    return found->second.get<double>();
  }
  void setJSON(const nlohmann::json& value, const std::string& forKey) override {
    std::lock_guard lock(mutex_);
    if (failWrites) throw foundation::NSError("Test.Storage", 1);
    values_[forKey] = value;
    ++writes_;
  }
  nlohmann::json getJSON(const std::string& forKey) const override {
    std::lock_guard lock(mutex_);
    auto found = values_.find(forKey);
    if (found == values_.end()) throw foundation::NSError("Test.Storage", 2);
    return found->second;
  }
  void remove(const std::string& forKey) override {
    std::lock_guard lock(mutex_);
    values_.erase(forKey);
  }

  bool contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
  }
  int writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

  std::atomic<bool> failWrites{false};

 private:
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> values_;
  int writes_ = 0;
};

class ManualTimeProvider : public IPMContentTimeProviderProtocol {
 public:
  explicit ManualTimeProvider(double now) : now(now) {}
  double currentTime() const override { return now.load(); }
  void advance(double seconds) { now.store(now.load() + seconds); }
  std::atomic<double> now;
};

class PredicateValidator : public IPMContentMetadataValidating {
 public:
  explicit PredicateValidator(std::function<bool(const IPMContentMetadata&)> predicate = nullptr)
      : predicate_(std::move(predicate)) {}
  bool isValid(const IPMContentMetadata& content) const override { return !predicate_ || predicate_(content); }

 private:
  std::function<bool(const IPMContentMetadata&)> predicate_;
};

inline IPMContentMetadata contentItem(std::string uniqueId, std::int32_t priority = 0, IPMContentCounters counters = {},
                                      IPMContentPlacement placement = IPMContentPlacement::dashboard) {
  return IPMContentMetadata(std::move(uniqueId), placement, IPMContentCategories::general, priority, std::nullopt,
                            std::nullopt, std::nullopt, IPMContentTitle("Title", IPMContentHighlight::ok), "Text",
                            IPMContentAction("Go", IPMContentColorSchemes::primary, "fn", {}), false, {},
                            std::move(counters));
}

}  // namespace ipmcontent::testing
