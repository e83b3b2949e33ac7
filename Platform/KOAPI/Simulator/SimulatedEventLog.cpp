/*
 * Keeps events and dated activity counts in memory and answers queries about them. The manager's
 * load and count calls take their outcome on the caller's thread, then queue a block that filters
 * or sums the log and runs the completion. Reported activity is added up and stored directly on
 * the caller's thread, and later frame queries sum those entries. One mutex guards both lists; it
 * is released before sorting, summing or running a completion.
 */
#include "Platform/KOAPI/Simulator/SimulatedEventLog.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/Simulator/SimulatedManagers.h"

namespace koapi::simulator {

namespace {

// An absent list admits every value, while a list that is present but empty admits none.
template <class T>
bool listAdmits(const std::optional<std::vector<T>>& list, T value) {
  return !list || std::find(list->begin(), list->end(), value) != list->end();
}

// Signed overflow is undefined in C++, hence the checked builtin. A sum can only overflow when
// both operands have the same sign, so the sign of `b` alone tells the direction: the maximum plus
// 1 stays the maximum, the minimum plus -1 stays the minimum.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

// Units other than week and month count as days. `all` never gets this far, because `frames`
// answers it before using the calendar.
foundation::CalendarComponent calendarUnit(KOAPIEventLogActivityFrameUnits unit) {
  switch (unit) {
    case KOAPIEventLogActivityFrameUnits::week:
      return foundation::CalendarComponent::weekOfYear;
    case KOAPIEventLogActivityFrameUnits::month:
      return foundation::CalendarComponent::month;
    default:
      return foundation::CalendarComponent::day;
  }
}

// The thread on which the event log answers.
const std::shared_ptr<dispatch::DispatchQueue>& eventLogQueue() {
  // Never destroyed: blocks on it may hold the last reference to a back end.
  static const auto* queue = new std::shared_ptr<dispatch::DispatchQueue>(
      dispatch::DispatchQueue::create("koapi.simulator.eventlog"));
  // The static is initialised once, on first use, so all event-log managers share this queue,
  // whatever back end they serve.
  return *queue;
}

// Types 1 and 2 with no other list give "types=[1,2] severities=none userIds=none". An empty list
// prints as "[]", which keeps it apart from an absent one. The query's date bounds are not part of
// the text.
std::string queryText(const KOAPIEventLogEventQuerySpecProtocol* query) {
  if (query == nullptr) return "null";
  auto list = [](const auto& values) {
    if (!values) return std::string("none");
    std::string text = "[";
    for (std::size_t i = 0; i < values->size(); ++i) text += (i ? "," : "") + std::to_string((*values)[i]);
    return text + "]";
  };
  return "types=" + list(query->types()) + " severities=" + list(query->severities()) +
         " userIds=" + list(query->userIds());
}

}  // namespace

// ----- SimulatedEventLog

std::shared_ptr<SimulatedEvent> SimulatedEventLog::addEvent(std::int64_t type, std::int64_t severity,
                                                            std::uint32_t userId, foundation::Date date,
                                                            std::string message) {
  // The id is taken and the event appended under one lock, so `events_` stays in id order even
  // with concurrent callers. Dates come from the caller and may be in any order.
  std::lock_guard lock(mutex_);
  auto event = std::make_shared<SimulatedEvent>(++lastId_, type, severity, userId, date, std::move(message));
  events_.push_back(event);
  return event;
}

std::vector<std::shared_ptr<KOAPIEventLogEventProtocol>> SimulatedEventLog::select(
    const KOAPIEventLogEventQuerySpecProtocol* query) const {
  std::vector<std::shared_ptr<KOAPIEventLogEventProtocol>> selected;
  std::optional<std::vector<std::int64_t>> types, severities;
  std::optional<std::vector<std::uint32_t>> userIds;
  std::optional<foundation::Date> from, to;
  // The query's values are copied before the lock is taken, so none of its methods run while the
  // mutex is held. A null query leaves every filter unset.
  if (query != nullptr) {
    types = query->types();
    severities = query->severities();
    userIds = query->userIds();
    from = query->from();
    to = query->to();
  }
  {
    std::lock_guard lock(mutex_);
    for (const auto& event : events_) {
      // An event must pass all three lists; within one list, matching a single value is enough.
      if (!listAdmits(types, event->type()) || !listAdmits(severities, event->severity()) ||
          !listAdmits(userIds, event->userId())) {
        continue;
      }
      // `from` is inclusive and `to` exclusive, so two queries that meet at the same instant never
      // both select an event.
      if ((from && event->date() < *from) || (to && !(event->date() < *to))) continue;
      selected.push_back(event);
    }
  }
  // The stable sort keeps events with equal dates in the order they were recorded. It can run
  // without the lock because it works on a separate vector of immutable events.
  std::stable_sort(selected.begin(), selected.end(),
                   [](const auto& a, const auto& b) { return a->date() > b->date(); });
  return selected;
}

void SimulatedEventLog::recordActivity(foundation::Date date, std::int64_t items, std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  activity_.push_back(Activity{date, items, bytes});
}

std::vector<std::shared_ptr<KOAPIActivityCountBytesProtocol>> SimulatedEventLog::frames(
    KOAPIEventLogActivityFrameUnits unit, std::int32_t count, KOAPIRange range, foundation::Date now) const {
  // Summing works on a copy, so a long range of frames does not hold up `recordActivity`.
  std::vector<Activity> activity;
  {
    std::lock_guard lock(mutex_);
    activity = activity_;
  }
  std::vector<std::shared_ptr<KOAPIActivityCountBytesProtocol>> frames;
  auto sumBetween = [&](foundation::Date start, foundation::Date end) {
    auto total = std::make_shared<SimulatedCountBytes>(0, 0);
    for (const auto& entry : activity) {
      // An entry on the border of two frames belongs to the newer one, and an entry dated exactly
      // `now` falls in none of the calendar frames.
      if (entry.date < start || !(entry.date < end)) continue;
      total->setItems(saturatingAdd(total->items(), entry.items));
      total->setBytes(saturatingAdd(total->bytes(), entry.bytes));
    }
    return total;
  };
  // The single frame has index 0, so a range that starts later, or is empty, gets no frames. A
  // count of zero or less is treated like `all`, since it could not step backwards.
  if (unit == KOAPIEventLogActivityFrameUnits::all || count <= 0) {
    if (range.location == 0 && range.length > 0) {
      frames.push_back(sumBetween(foundation::Date::distantPast(), foundation::Date::distantFuture()));
    }
    return frames;
  }
  foundation::Calendar calendar = foundation::Calendar::current();
  // Frames end at `now` and reach back `count` units each, the newest first.
  constexpr std::uint64_t kMostFrames = 10'000;
  // `last` is the index after the final wanted frame. Location 1 and length 2 give 3: frame 0 is
  // stepped over, frames 1 and 2 are summed. The cap bounds the work for a very large length.
  std::uint64_t last = range.location + std::min(range.length, kMostFrames);
  foundation::Date end = now;
  for (std::uint64_t index = 0; index < last; ++index) {
    // Each frame starts where the calendar lands from its own end, and that start becomes the next
    // end. Frames before the range must therefore be walked too, though they are not summed. If
    // the calendar gives no date, the frames found so far are returned.
    auto start = calendar.dateByAdding(calendarUnit(unit), -count, end);
    if (!start) break;
    if (index >= range.location) frames.push_back(sumBetween(*start, end));
    end = *start;
  }
  return frames;
}

// ----- SimulatedEventLogManager

void SimulatedEventLogManager::loadEventsDataWithQuery(std::shared_ptr<KOAPIEventLogEventQuerySpecProtocol> query,
                                                       EventsCompletion completion) {
  // Taken before queueing, so an injected outcome belongs to this call and not to whichever block
  // runs first.
  CallOutcome outcome = backEnd()->takeCall("loadEventsDataWithQuery", queryText(query.get()));
  eventLogQueue()->async([backEnd = backEnd(), query = std::move(query), outcome = std::move(outcome),
                          completion = std::move(completion)]() mutable {
    // An empty outcome without an error reaches the completion as null data and no error.
    if (outcome.error || outcome.empty) {
      completion(nullptr, std::move(outcome.error));
      return;
    }
    class EventsData final : public KOAPIEventLogEventsDataProtocol {
     public:
      explicit EventsData(std::vector<std::shared_ptr<KOAPIEventLogEventProtocol>> events)
          : events_(std::move(events)) {}
      std::vector<std::shared_ptr<KOAPIEventLogEventProtocol>> events() const override { return events_; }

     private:
      std::vector<std::shared_ptr<KOAPIEventLogEventProtocol>> events_;
    };
    completion(std::make_shared<EventsData>(backEnd->eventLog().select(query.get())), std::nullopt);
  });
}

void SimulatedEventLogManager::countEventsDataWithQuery(std::shared_ptr<KOAPIEventLogEventQuerySpecProtocol> query,
                                                        CountCompletion completion) {
  CallOutcome outcome = backEnd()->takeCall("countEventsDataWithQuery", queryText(query.get()));
  eventLogQueue()->async([backEnd = backEnd(), query = std::move(query), outcome = std::move(outcome),
                          completion = std::move(completion)]() mutable {
    if (outcome.error || outcome.empty) {
      completion(std::nullopt, std::move(outcome.error));
      return;
    }
    // Counts through the same `select` as the load, so both apply identical filters.
    auto count = static_cast<std::int64_t>(backEnd->eventLog().select(query.get()).size());
    completion(foundation::Number(count), std::nullopt);
  });
}

void SimulatedEventLogManager::loadActivityDataWithFrame(std::shared_ptr<KOAPIEventLogActivityFrameSpecProtocol> frame,
                                                         KOAPIRange range, ActivityCompletion completion) {
  // A null frame is still reported. The range is written as location and length, so "0+5" means
  // five frames from index 0.
  std::string details = frame ? "unit=" + std::to_string(static_cast<int>(frame->unit())) +
                                    " count=" + std::to_string(frame->count())
                              : std::string("frame=null");
  details += " range=" + std::to_string(range.location) + "+" + std::to_string(range.length);
  CallOutcome outcome = backEnd()->takeCall("loadActivityDataWithFrame", details);
  eventLogQueue()->async([backEnd = backEnd(), frame = std::move(frame), range, outcome = std::move(outcome),
                          completion = std::move(completion)]() mutable {
    // A missing frame specification is answered like an empty outcome: null data, with no error of
    // its own.
    if (outcome.error || outcome.empty || !frame) {
      completion(nullptr, std::move(outcome.error));
      return;
    }
    class ActivityData final : public KOAPIEventLogActivityDataProtocol {
     public:
      explicit ActivityData(std::vector<std::shared_ptr<KOAPIActivityCountBytesProtocol>> frames)
          : frames_(std::move(frames)) {}
      std::vector<std::shared_ptr<KOAPIActivityCountBytesProtocol>> frames() const override { return frames_; }

     private:
      std::vector<std::shared_ptr<KOAPIActivityCountBytesProtocol>> frames_;
    };
    // `now` is read when the block runs, so the frames count back from that moment and not from
    // the call.
    completion(std::make_shared<ActivityData>(
                   backEnd->eventLog().frames(frame->unit(), frame->count(), range, foundation::Date::now())),
               std::nullopt);
  });
}

void SimulatedEventLogManager::reportActivity(std::shared_ptr<KOAPIEventLogActivityReportProtocol> report) {
  if (backEnd()->receiveCall("reportActivity")) return;
  if (!report) throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, "Missing activity report");
  std::int64_t items = 0;
  std::int64_t bytes = 0;
  // A tool missing from the report adds nothing.
  auto add = [&](const std::shared_ptr<KOAPIActivityCountBytesProtocol>& tool) {
    if (!tool) return;
    items = saturatingAdd(items, tool->items());
    bytes = saturatingAdd(bytes, tool->bytes());
  };
  // The tools are merged into one total; the log keeps no record of which tool contributed what.
  add(report->diskCleaner());
  add(report->browserCleaner());
  add(report->duplicateFinder());
  add(report->glossmender());
  add(report->dataBreachMonitor());
  add(report->appUninstaller());
  backEnd()->eventLog().recordActivity(foundation::Date::now(), items, bytes);
}

}  // namespace koapi::simulator
