#pragma once

// Scheduled scan tasks: what a task runs (`ScheduledTaskParams`) and when (`TaskScheduleParams`), the
// schedule frequency the user picks and its stored form, and the next run time of a task.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIScanParams.h"
#include "Platform/KOAPI/KOAPITaskParams.h"

namespace mosaicore {

// When a task runs: its start type, start time and week days. Filled by one thread, then handed to the
// back end.
class TaskScheduleParams : public koapi::KOAPITaskScheduleProtocol {
 public:
  TaskScheduleParams(koapi::KOAPITaskStartTypes startType, foundation::Date startTime,
                     std::shared_ptr<koapi::KOAPITaskDays> selectedDays)
      : startType_(startType), startTime_(startTime), selectedDays_(std::move(selectedDays)) {}

  koapi::KOAPITaskStartTypes startType() const override { return startType_; }
  void setStartType(koapi::KOAPITaskStartTypes value) { startType_ = value; }
  foundation::Date startTime() const override { return startTime_; }
  void setStartTime(foundation::Date value) { startTime_ = value; }
  std::shared_ptr<koapi::KOAPITaskDays> selectedDays() const override { return selectedDays_; }
  void setSelectedDays(std::shared_ptr<koapi::KOAPITaskDays> value) { selectedDays_ = std::move(value); }

  // The next run after `now` of a task started at `startTime`, in the user's current calendar:
  // - daily: today at the start time's hour and minute, else the same a day later;
  // - weekly: that time on the next day (today included) with the start time's weekday, else seven days
  //   later;
  // - monthly: this month on the start time's day at its hour and minute (a day beyond the month's
  //   length rolls over into the next month), else a month later.
  // "Else" applies when that moment is not later than `now`. None for every other start type, and
  // when the calendar cannot form the date. Any thread.
  static std::optional<foundation::Date> nextRuntime(foundation::Date startTime, koapi::KOAPITaskStartTypes startType,
                                                     foundation::Date now);

 private:
  koapi::KOAPITaskStartTypes startType_;
  foundation::Date startTime_;
  std::shared_ptr<koapi::KOAPITaskDays> selectedDays_;
};

// A scheduled task as the host hands it to the back end: its name, schedule, scan and switches, and
// the host's context string. Filled by one thread, then handed to the back end.
class ScheduledTaskParams : public koapi::KOAPITaskParamsProtocol {
 public:
  // Every member absent but the schedule.
  explicit ScheduledTaskParams(std::shared_ptr<koapi::KOAPITaskScheduleProtocol> schedule)
      : schedule_(std::move(schedule)) {}

  // A new task with the schedule, name and scan of `from`; the switches and the context string are
  // absent, since the back end's description does not carry them.
  static std::shared_ptr<ScheduledTaskParams> createParamsCopy(const koapi::KOAPITaskInfoProtocol& from);

  std::optional<std::string> name() const override { return name_; }
  void setName(std::optional<std::string> value) { name_ = std::move(value); }
  std::shared_ptr<koapi::KOAPITaskScheduleProtocol> schedule() const override { return schedule_; }
  void setSchedule(std::shared_ptr<koapi::KOAPITaskScheduleProtocol> value) { schedule_ = std::move(value); }
  std::optional<foundation::Number> scanOnBatteries() const override { return scanOnBatteries_; }
  void setScanOnBatteries(std::optional<foundation::Number> value) { scanOnBatteries_ = value; }
  std::optional<foundation::Number> wakeUpForScan() const override { return wakeUpForScan_; }
  void setWakeUpForScan(std::optional<foundation::Number> value) { wakeUpForScan_ = value; }
  std::optional<foundation::Number> paused() const override { return paused_; }
  void setPaused(std::optional<foundation::Number> value) { paused_ = value; }
  std::optional<std::string> contextData() const override { return contextData_; }
  void setContextData(std::optional<std::string> value) { contextData_ = std::move(value); }
  std::shared_ptr<koapi::KOAPIVirusScanParamsProtocol> scanParams() const override { return scanParams_; }
  void setScanParams(std::shared_ptr<koapi::KOAPIVirusScanParamsProtocol> value) { scanParams_ = std::move(value); }

 private:
  std::optional<std::string> name_;
  std::shared_ptr<koapi::KOAPITaskScheduleProtocol> schedule_;
  std::optional<foundation::Number> scanOnBatteries_;
  std::optional<foundation::Number> wakeUpForScan_;
  std::optional<foundation::Number> paused_;
  std::optional<std::string> contextData_;
  std::shared_ptr<koapi::KOAPIVirusScanParamsProtocol> scanParams_;
};

// How often the user wants a scheduled scan.
enum class ScheduleFrequency : std::int32_t { never = 0, daily = 1, weekly = 2, monthly = 3 };

// The back end's start type of `frequency`: never 5, daily 1, weekly 2, monthly 4.
koapi::KOAPITaskStartTypes taskStartType(ScheduleFrequency frequency);

// A schedule as the user picked it. Stored as {"startTime": <number>, "frequency": <raw value>}; both
// keys are required. Plain value.
struct ScheduleConfig {
  double startTime = 0;
  ScheduleFrequency frequency = ScheduleFrequency::never;

  friend bool operator==(const ScheduleConfig&, const ScheduleConfig&) = default;
};

// Writes "startTime" first, then "frequency" (a document that keeps the order of its keys shows them so).
template <class BasicJson>
void to_json(BasicJson& json, const ScheduleConfig& config) {
  json = BasicJson::object();
  json["startTime"] = config.startTime;
  json["frequency"] = static_cast<std::int32_t>(config.frequency);  // the raw value
}
// Strict: both keys, a number and one of the frequencies' raw values; throws `foundation::JSONError`.
void from_json(const nlohmann::json& json, ScheduleConfig& config);

// The day difference from `date` to `to` in the user's current calendar: whole days, negative when `to`
// lies earlier; none when the calendar gives none. (Combining dates, adding units and reading a
// component are `toolkit::combine`, `toolkit::add` and `toolkit::component`.) Any thread.
std::optional<int> days(foundation::Date date, foundation::Date to);

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::ScheduleFrequency> {
  static constexpr std::array cases{
      std::pair{mosaicore::ScheduleFrequency::never, std::int32_t{0}},
      std::pair{mosaicore::ScheduleFrequency::daily, std::int32_t{1}},
      std::pair{mosaicore::ScheduleFrequency::weekly, std::int32_t{2}},
      std::pair{mosaicore::ScheduleFrequency::monthly, std::int32_t{3}},
  };
};
