#pragma once

// The back end's event log and activity statistics: the query and frame objects the host hands in, what
// the back end answers, and the manager's calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace koapi {

// Vocabulary of the event log that other areas share.
struct KOAPIEventLog {
  // Who made an entry happen (the user, a scan, a shield...), by the back end's integer raw values.
  enum class ActionSource : std::int32_t {};
};

// The kinds and severities of events, by the back end's integer raw values.
enum class KOAPIEventLogEventTypes : std::int32_t {};
enum class KOAPIEventLogEventSeverities : std::int32_t {};

// The unit of an activity frame. `all` with a count of 0 is one frame over the whole history.
enum class KOAPIEventLogActivityFrameUnits : std::int32_t { day = 0, week = 1, month = 2, all = 3 };

// A range of frames or entries: skip `location`, take `length`.
struct KOAPIRange {
  std::uint64_t location = 0;
  std::uint64_t length = 0;

  friend bool operator==(const KOAPIRange&, const KOAPIRange&) = default;
};

// Which events a query selects; an absent member selects everything. Read by the back end on any thread
// after the host has made it.
class KOAPIEventLogEventQuerySpecProtocol : public virtual foundation::Object {
 public:
  virtual std::optional<std::vector<std::int64_t>> types() const = 0;
  virtual std::optional<std::vector<std::int64_t>> severities() const = 0;
  virtual std::optional<std::vector<std::uint32_t>> userIds() const = 0;
  // Events at or after `from` and before `to`.
  virtual std::optional<foundation::Date> from() const = 0;
  virtual std::optional<foundation::Date> to() const = 0;
};

// One recorded event. Immutable; any thread.
class KOAPIEventLogEventProtocol : public virtual foundation::Object {
 public:
  virtual std::uint64_t eventId() const = 0;
  virtual std::int64_t type() const = 0;
  virtual std::int64_t severity() const = 0;
  virtual std::uint32_t userId() const = 0;
  virtual foundation::Date date() const = 0;
  virtual std::string message() const = 0;
};

// The answer to an events query: the selected events, newest first. Immutable; any thread.
class KOAPIEventLogEventsDataProtocol : public virtual foundation::Object {
 public:
  virtual std::vector<std::shared_ptr<KOAPIEventLogEventProtocol>> events() const = 0;
};

// A number of items and their bytes. Read and written through these members; no lock of its own.
class KOAPIActivityCountBytesProtocol : public virtual foundation::Object {
 public:
  virtual std::int64_t items() const = 0;
  virtual void setItems(std::int64_t items) = 0;
  virtual std::int64_t bytes() const = 0;
  virtual void setBytes(std::int64_t bytes) = 0;
};

// A time frame of the statistics: `count` units back from now. Read on any thread.
class KOAPIEventLogActivityFrameSpecProtocol : public virtual foundation::Object {
 public:
  virtual KOAPIEventLogActivityFrameUnits unit() const = 0;
  virtual std::int32_t count() const = 0;
};

// The statistics of consecutive frames, the newest first: one count per frame of the requested range.
// Immutable; any thread.
class KOAPIEventLogActivityDataProtocol : public virtual foundation::Object {
 public:
  virtual std::vector<std::shared_ptr<KOAPIActivityCountBytesProtocol>> frames() const = 0;
};

// What each clean-up tool reports it handled.
class KOAPIDiskCleanerActivityProtocol : public virtual KOAPIActivityCountBytesProtocol {};
class KOAPIBrowserCleanerActivityProtocol : public virtual KOAPIActivityCountBytesProtocol {};
class KOAPIDuplicateFinderActivityProtocol : public virtual KOAPIActivityCountBytesProtocol {};
class KOAPIGlossmenderActivityProtocol : public virtual KOAPIActivityCountBytesProtocol {};
class KOAPIDataBreachMonitorActivityProtocol : public virtual KOAPIActivityCountBytesProtocol {};
class KOAPIAppUninstallerActivityProtocol : public virtual KOAPIActivityCountBytesProtocol {};

// One report of the clean-up tools' activity; absent tools did nothing. Read on any thread.
class KOAPIEventLogActivityReportProtocol : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<KOAPIDiskCleanerActivityProtocol> diskCleaner() const = 0;
  virtual std::shared_ptr<KOAPIBrowserCleanerActivityProtocol> browserCleaner() const = 0;
  virtual std::shared_ptr<KOAPIDuplicateFinderActivityProtocol> duplicateFinder() const = 0;
  virtual std::shared_ptr<KOAPIGlossmenderActivityProtocol> glossmender() const = 0;
  virtual std::shared_ptr<KOAPIDataBreachMonitorActivityProtocol> dataBreachMonitor() const = 0;
  virtual std::shared_ptr<KOAPIAppUninstallerActivityProtocol> appUninstaller() const = 0;
};

// The back end's event-log manager: the event log and the activity statistics. Usable from any thread;
// its blocking calls run on the caller's thread. A completion is called exactly once, on a thread of the
// back end's choosing, with an answer, an error, both or neither.
class KOAPIEventLogManagerProtocol : public virtual foundation::Object {
 public:
  using EventsCompletion =
      std::function<void(std::shared_ptr<KOAPIEventLogEventsDataProtocol>, std::optional<foundation::NSError>)>;
  using CountCompletion = std::function<void(std::optional<foundation::Number>, std::optional<foundation::NSError>)>;
  using ActivityCompletion =
      std::function<void(std::shared_ptr<KOAPIEventLogActivityDataProtocol>, std::optional<foundation::NSError>)>;

  // The events the query selects.
  virtual void loadEventsDataWithQuery(std::shared_ptr<KOAPIEventLogEventQuerySpecProtocol> query,
                                       EventsCompletion completion) = 0;
  // The number of events the query selects, as a signed integer.
  virtual void countEventsDataWithQuery(std::shared_ptr<KOAPIEventLogEventQuerySpecProtocol> query,
                                        CountCompletion completion) = 0;
  // The statistics of the frames `range` selects, counted back from now in frames of `frame`.
  virtual void loadActivityDataWithFrame(std::shared_ptr<KOAPIEventLogActivityFrameSpecProtocol> frame,
                                         KOAPIRange range, ActivityCompletion completion) = 0;
  // Records a report of tool activity; blocking, throws the back end's error.
  virtual void reportActivity(std::shared_ptr<KOAPIEventLogActivityReportProtocol> report) = 0;
};

}  // namespace koapi
