#include "Mosaicore/Implementation/KOAPIModelWorkers/EventLog/EventLogModelWorker.h"

#include "Mosaicore/Implementation/KOAPIModelWorkers/EventLog/Detail/EventLogManager.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/EventLog/Detail/LocalizedSearch.h"
#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/Dispatch/Dispatch.h"

namespace mosaicore {

namespace {

template <class Raw, class E>
std::optional<std::vector<Raw>> rawValues(const std::optional<std::vector<E>>& values) {
  if (!values) return std::nullopt;
  std::vector<Raw> raw;
  raw.reserve(values->size());
  for (E value : *values) raw.push_back(static_cast<Raw>(value));
  return raw;
}

void combine(std::size_t& seed, std::size_t hash) { seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

EventLogQuerySpec::EventLogQuerySpec(const std::optional<std::vector<koapi::KOAPIEventLogEventTypes>>& types,
                                     const std::optional<std::vector<koapi::KOAPIEventLogEventSeverities>>& severities,
                                     std::optional<std::vector<std::uint32_t>> userIds,
                                     std::optional<foundation::Date> from, std::optional<foundation::Date> to)
    : types_(rawValues<std::int64_t>(types)),
      severities_(rawValues<std::int64_t>(severities)),
      userIds_(std::move(userIds)),
      from_(from),
      to_(to) {}

// ----- Matching

bool EventLogTwoColumnsDetailItem::matches(const std::string& text) const {
  if (leftColumn_ && leftColumn_->matches(text)) return true;
  return rightColumn_ && rightColumn_->matches(text);
}

bool EventLogTextDetailItem::matches(const std::string& text) const {
  if (text.empty()) return true;
  return detail::localizedStandardContains(title_, text) || detail::localizedStandardContains(info_, text) ||
         (help_ && detail::localizedStandardContains(*help_, text));
}

bool EventLogPathDetailItem::matches(const std::string& text) const {
  if (text.empty()) return true;
  return detail::localizedStandardContains(title_, text) || detail::localizedStandardContains(path_, text);
}

// ----- Grouping by day

std::vector<EventLogItems> split(const EventLogItems& items) {
  return split(items, foundation::Calendar::current(), foundation::Date::now());
}

std::vector<EventLogItems> split(const EventLogItems& items, const foundation::Calendar& calendar,
                                 foundation::Date now) {
  std::vector<EventLogItems> groups;
  if (items.empty()) return groups;
  const foundation::Date today = calendar.startOfDay(now);
  // The day last placed, as [start, end) in seconds with its count, so that the rows of one day ask the
  // calendar nothing.
  bool placed = false;
  double start = 0;
  double end = 0;
  std::optional<int> count;
  std::optional<int> previous;
  auto place = [&](foundation::Date date) {
    foundation::Date dayStart = calendar.startOfDay(date);
    auto next = calendar.dateByAdding(foundation::CalendarComponent::day, 1, dayStart);
    foundation::Date dayEnd = next ? calendar.startOfDay(*next) : dayStart.addingTimeInterval(86400);
    if (!(dayEnd > dayStart)) dayEnd = dayStart.addingTimeInterval(86400);
    placed = true;
    start = dayStart.timeIntervalSince1970;
    end = dayEnd.timeIntervalSince1970;
    count = calendar.dateComponents({foundation::CalendarComponent::day}, dayStart, today).day;
  };
  for (const auto& item : items) {
    if (!item) continue;
    const foundation::Date date = item->date();
    const double t = date.timeIntervalSince1970;
    if (!(placed && t >= start && t < end)) {
      // Rows come in date order, so a row outside the day last placed mostly lies in the day next to
      // it, which one look-up finds: the day before ends where this one starts, and the day after ends
      // at the start of the day that holds a moment 30 hours on (days last 23 to 25 hours).
      bool adjacent = false;
      if (placed && count && t < start) {
        double before = calendar.startOfDay(foundation::Date{start - 1}).timeIntervalSince1970;
        if (t >= before && before < start) {
          end = start;
          start = before;
          count = *count + 1;
          adjacent = true;
        }
      } else if (placed && count && t >= end) {
        double after = calendar.startOfDay(foundation::Date{end + 30 * 3600}).timeIntervalSince1970;
        if (t < after && end < after) {
          start = end;
          end = after;
          count = *count - 1;
          adjacent = true;
        }
      }
      if (!adjacent) place(date);
    }
    if (!count) continue;
    if (!previous || *previous != *count) {
      groups.emplace_back();
      previous = count;
    }
    groups.back().push_back(item);
  }
  return groups;
}

// ----- Requests

namespace {

// A request on the global user-initiated queue: without a manager it fails with `operationFailed`;
// otherwise `ask(manager, completion)` hands the query to the back end.
template <class P, class Ask>
std::shared_ptr<P> eventLogRequest(Ask ask) {
  return P::onQueue(dispatch::DispatchQueue::global(dispatch::QoS::userInitiated),
                    [ask = std::move(ask)](typename P::Completion&& completion) {
                      auto manager = detail::eventLogManager();
                      if (!manager) {
                        completion(P::ResultType::failure(nserror(KOErrorCodes::operationFailed)));
                        return;
                      }
                      ask(*manager, std::move(completion));
                    });
}

}  // namespace

std::shared_ptr<EventLogModelWorker::EventsPromise> EventLogModelWorker::LoadEvents(
    std::shared_ptr<EventLogQuerySpec> query) {
  return eventLogRequest<EventsPromise>(
      [query = std::move(query)](koapi::KOAPIEventLogManagerProtocol& manager, EventsPromise::Completion&& completion) {
        manager.loadEventsDataWithQuery(
            query, [completion = std::move(completion)](std::shared_ptr<koapi::KOAPIEventLogEventsDataProtocol> data,
                                                        std::optional<foundation::NSError> error) {
              detail::settleWithAnswer(completion, data, error, [](const auto& value) { return value; });
            });
      });
}

std::shared_ptr<EventLogModelWorker::CountPromise> EventLogModelWorker::LoadCount(
    std::shared_ptr<EventLogQuerySpec> query) {
  return eventLogRequest<CountPromise>(
      [query = std::move(query)](koapi::KOAPIEventLogManagerProtocol& manager, CountPromise::Completion&& completion) {
        manager.countEventsDataWithQuery(
            query, [completion = std::move(completion)](std::optional<foundation::Number> count,
                                                        std::optional<foundation::NSError> error) {
              detail::settleWithAnswer(completion, count, error, [](const auto& value) { return value->int64Value(); });
            });
      });
}

}  // namespace mosaicore

std::size_t std::hash<mosaicore::EventLogCategory>::operator()(const mosaicore::EventLogCategory& category) const {
  std::size_t seed = std::hash<std::int64_t>{}(foundation::rawValue(category.group));
  mosaicore::combine(seed, std::hash<std::string>{}(category.name));
  mosaicore::combine(seed, std::hash<std::string>{}(foundation::rawValue(category.feature)));
  return seed;
}
