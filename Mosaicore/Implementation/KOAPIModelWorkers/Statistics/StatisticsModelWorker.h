#pragma once

// Statistics of what the protection and the clean-up tools have done, and the reports of the clean-up
// tools' activity to the back end. Every call is a one-off request: nothing is kept or observed.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIEventLogManagerProtocol.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

// A time frame of the statistics: `count` frame units. Immutable; any thread.
class ActivityFrameSpec final : public koapi::KOAPIEventLogActivityFrameSpecProtocol {
 public:
  ActivityFrameSpec(koapi::KOAPIEventLogActivityFrameUnits unit, std::int32_t count) : unit_(unit), count_(count) {}

  koapi::KOAPIEventLogActivityFrameUnits unit() const override { return unit_; }
  std::int32_t count() const override { return count_; }

 private:
  koapi::KOAPIEventLogActivityFrameUnits unit_;
  std::int32_t count_;
};

// A number of items and their bytes. No lock: one thread at a time. JSON: an object with the required
// integers "items" and "bytes" (other keys are ignored).
class ActivityCountBytes final : public koapi::KOAPIActivityCountBytesProtocol {
 public:
  ActivityCountBytes() = default;
  ActivityCountBytes(std::int64_t items, std::int64_t bytes) : items_(items), bytes_(bytes) {}

  std::int64_t items() const override { return items_; }
  void setItems(std::int64_t items) override { items_ = items; }
  std::int64_t bytes() const override { return bytes_; }
  void setBytes(std::int64_t bytes) override { bytes_ = bytes; }

  // Adds the other count, read through its members; when either sum overflows nothing changes.
  ActivityCountBytes& operator+=(const koapi::KOAPIActivityCountBytesProtocol& other);
  // Subtracts the other count; when either difference overflows nothing changes, and a negative
  // difference becomes 0.
  ActivityCountBytes& operator-=(const koapi::KOAPIActivityCountBytesProtocol& other);

  // "(<items>, <bytes with unit>)", for example "(3, 1.5 MB)".
  std::string debugDescription() const;

  friend void to_json(nlohmann::json& json, const ActivityCountBytes& count);
  // Throws `foundation::JSONError` when "items" or "bytes" is missing or not an integer in range.
  friend void from_json(const nlohmann::json& json, ActivityCountBytes& count);

 private:
  std::int64_t items_ = 0;
  std::int64_t bytes_ = 0;
};

// One report of the clean-up tools' activity; absent tools did nothing. Immutable; any thread.
class ActivityReport final : public koapi::KOAPIEventLogActivityReportProtocol {
 public:
  ActivityReport(std::shared_ptr<koapi::KOAPIDiskCleanerActivityProtocol> diskCleaner,
                 std::shared_ptr<koapi::KOAPIBrowserCleanerActivityProtocol> browserCleaner,
                 std::shared_ptr<koapi::KOAPIDuplicateFinderActivityProtocol> duplicateFinder,
                 std::shared_ptr<koapi::KOAPIGlossmenderActivityProtocol> glossmender,
                 std::shared_ptr<koapi::KOAPIDataBreachMonitorActivityProtocol> dataBreachMonitor,
                 std::shared_ptr<koapi::KOAPIAppUninstallerActivityProtocol> appUninstaller)
      : diskCleaner_(std::move(diskCleaner)),
        browserCleaner_(std::move(browserCleaner)),
        duplicateFinder_(std::move(duplicateFinder)),
        glossmender_(std::move(glossmender)),
        dataBreachMonitor_(std::move(dataBreachMonitor)),
        appUninstaller_(std::move(appUninstaller)) {}

  std::shared_ptr<koapi::KOAPIDiskCleanerActivityProtocol> diskCleaner() const override { return diskCleaner_; }
  std::shared_ptr<koapi::KOAPIBrowserCleanerActivityProtocol> browserCleaner() const override {
    return browserCleaner_;
  }
  std::shared_ptr<koapi::KOAPIDuplicateFinderActivityProtocol> duplicateFinder() const override {
    return duplicateFinder_;
  }
  std::shared_ptr<koapi::KOAPIGlossmenderActivityProtocol> glossmender() const override { return glossmender_; }
  std::shared_ptr<koapi::KOAPIDataBreachMonitorActivityProtocol> dataBreachMonitor() const override {
    return dataBreachMonitor_;
  }
  std::shared_ptr<koapi::KOAPIAppUninstallerActivityProtocol> appUninstaller() const override {
    return appUninstaller_;
  }

 private:
  std::shared_ptr<koapi::KOAPIDiskCleanerActivityProtocol> diskCleaner_;
  std::shared_ptr<koapi::KOAPIBrowserCleanerActivityProtocol> browserCleaner_;
  std::shared_ptr<koapi::KOAPIDuplicateFinderActivityProtocol> duplicateFinder_;
  std::shared_ptr<koapi::KOAPIGlossmenderActivityProtocol> glossmender_;
  std::shared_ptr<koapi::KOAPIDataBreachMonitorActivityProtocol> dataBreachMonitor_;
  std::shared_ptr<koapi::KOAPIAppUninstallerActivityProtocol> appUninstaller_;
};

// The requests of the activity statistics, through the process's one event-log manager (shared with the
// event log). Without a manager every request fails with `operationFailed` of `KOErrorDomain`; back-end
// errors pass unchanged, and an empty answer fails with `operationFailed`. Nothing is logged or retried.
class StatisticsModelWorker {
 public:
  enum class ActivityPeriod { total, last30days };

  using StatisticsPromise =
      toolkit::Promise<std::shared_ptr<koapi::KOAPIEventLogActivityDataProtocol>, foundation::NSError>;
  using SubmitPromise = toolkit::Promise<foundation::Unit, foundation::NSError>;

  StatisticsModelWorker() = delete;

  // The statistics of a predefined period (`total`: frame unit 3 over 0 units; `last30days`: unit 0 over
  // 30), the range starting at 0 and `count` frames long.
  static std::shared_ptr<StatisticsPromise> loadShieldStatistics(ActivityPeriod period, std::int64_t count);
  // The statistics of `skip` frames onwards, `count` frames of `timeFrame`. The request runs on the thread
  // that starts the promise and settles on the thread on which the back end answers. A negative `skip` or
  // `count` fails with `operationFailed` without asking the back end. Callable from any thread.
  static std::shared_ptr<StatisticsPromise> loadShieldStatistics(std::shared_ptr<ActivityFrameSpec> timeFrame,
                                                                 std::int64_t skip, std::int64_t count);
  // Hands the report to the back end on the global background queue, and settles there.
  static std::shared_ptr<SubmitPromise> Submit(std::shared_ptr<ActivityReport> activity);
};

}  // namespace mosaicore
