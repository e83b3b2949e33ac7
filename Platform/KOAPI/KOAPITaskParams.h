#pragma once

// Scheduled tasks of the back end: what a task runs, when it runs, and the back end's description of a
// task it holds.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIScanParams.h"

namespace koapi {

// How a task is started, by its integer raw values. 0 and 3 are further start types of the back end
// for which the framework computes no run time; they have no names here.
enum class KOAPITaskStartTypes : std::int32_t {
  daily = 1,
  weekly = 2,
  monthly = 4,
  // The task is kept but not started by the schedule.
  never = 5,
};

// The week days on which a task runs: a set of the calendar's weekday numbers, 1 (Sunday) to 7
// (Saturday). Immutable once made; any thread.
class KOAPITaskDays final : public foundation::Object {
 public:
  // Bit `weekday - 1` of `mask` stands for that weekday; bits above the seventh are dropped.
  explicit KOAPITaskDays(std::uint8_t mask = 0) : mask_(static_cast<std::uint8_t>(mask & 0x7F)) {}

  std::uint8_t mask() const { return mask_; }
  // False for a number outside 1 to 7.
  bool contains(int weekday) const { return weekday >= 1 && weekday <= 7 && (mask_ >> (weekday - 1)) & 1; }

 private:
  std::uint8_t mask_;
};

// When a task runs, as the back end reads it.
class KOAPITaskScheduleProtocol : public virtual foundation::Object {
 public:
  virtual KOAPITaskStartTypes startType() const = 0;
  virtual foundation::Date startTime() const = 0;
  virtual std::shared_ptr<KOAPITaskDays> selectedDays() const = 0;
};

// A task the host hands to the back end, read member by member; an absent member is left to the back
// end's own setting.
class KOAPITaskParamsProtocol : public virtual foundation::Object {
 public:
  virtual std::optional<std::string> name() const = 0;
  virtual std::shared_ptr<KOAPITaskScheduleProtocol> schedule() const = 0;
  // Switches, each a number holding a Boolean.
  virtual std::optional<foundation::Number> scanOnBatteries() const = 0;
  virtual std::optional<foundation::Number> wakeUpForScan() const = 0;
  virtual std::optional<foundation::Number> paused() const = 0;
  // The host's own tag of the task, kept by the back end as it is.
  virtual std::optional<std::string> contextData() const = 0;
  virtual std::shared_ptr<KOAPIVirusScanParamsProtocol> scanParams() const = 0;
};

// The back end's description of a task it holds. Read-only; any thread.
class KOAPITaskInfoProtocol : public virtual foundation::Object {
 public:
  virtual std::optional<std::string> name() const = 0;
  virtual std::shared_ptr<KOAPITaskScheduleProtocol> schedule() const = 0;
  virtual std::shared_ptr<KOAPIVirusScanParamsProtocol> scanParams() const = 0;
};

}  // namespace koapi
