#pragma once

// The event log as the screens see it: the query handed to the back end, the requests that run it or
// count its results, the grouping vocabulary of rows, the searchable detail rows shown under an event, and
// the grouping of rows by calendar day.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"
#include "Mosaicore/Implementation/Tables/MCTableSelectableItem.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIEventLogManagerProtocol.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

// Which events to ask the back end for; an absent member selects everything. Fixed at construction;
// any thread.
class EventLogQuerySpec final : public koapi::KOAPIEventLogEventQuerySpecProtocol {
 public:
  // Keeps the raw values of `types` and `severities` in their order (an empty list stays empty, an
  // absent one absent), and the rest as given.
  EventLogQuerySpec(const std::optional<std::vector<koapi::KOAPIEventLogEventTypes>>& types,
                    const std::optional<std::vector<koapi::KOAPIEventLogEventSeverities>>& severities,
                    std::optional<std::vector<std::uint32_t>> userIds, std::optional<foundation::Date> from,
                    std::optional<foundation::Date> to);

  std::optional<std::vector<std::int64_t>> types() const override { return types_; }
  std::optional<std::vector<std::int64_t>> severities() const override { return severities_; }
  std::optional<std::vector<std::uint32_t>> userIds() const override { return userIds_; }
  std::optional<foundation::Date> from() const override { return from_; }
  std::optional<foundation::Date> to() const override { return to_; }

 private:
  std::optional<std::vector<std::int64_t>> types_;
  std::optional<std::vector<std::int64_t>> severities_;
  std::optional<std::vector<std::uint32_t>> userIds_;
  std::optional<foundation::Date> from_;
  std::optional<foundation::Date> to_;
};

// The groups of event-log rows. Build one from a raw value with `foundation::fromRawValue`.
enum class EventLogCategoryGroups : std::int64_t { security = 10, licensing = 20, update = 30 };

// The category of an event-log row: its group, its name and the feature it belongs to. Plain value.
struct EventLogCategory {
  EventLogCategoryGroups group;
  std::string name;
  ProductFeatureIdentifiers feature;

  friend bool operator==(const EventLogCategory&, const EventLogCategory&) = default;
};

// A row that a text filter can test.
class SearchableItemProtocol : public virtual foundation::Object {
 public:
  // Whether the row matches the filter text.
  virtual bool matches(const std::string& text) const = 0;
};

// A table row that is searchable: the kind of every detail row and of a column of
// `EventLogTwoColumnsDetailItem`.
class EventLogSearchableDetailItem : public virtual MCTableItemProtocol, public virtual SearchableItemProtocol {};

// Matching of the detail rows: case- and diacritic-insensitive containment in the user's locale.
// Immutable; any thread.

// Two detail rows side by side; matches when a present column matches (never with both absent).
class EventLogTwoColumnsDetailItem final : public EventLogSearchableDetailItem {
 public:
  EventLogTwoColumnsDetailItem(std::shared_ptr<EventLogSearchableDetailItem> leftColumn,
                               std::shared_ptr<EventLogSearchableDetailItem> rightColumn)
      : leftColumn_(std::move(leftColumn)), rightColumn_(std::move(rightColumn)) {}

  const std::shared_ptr<EventLogSearchableDetailItem>& leftColumn() const { return leftColumn_; }
  const std::shared_ptr<EventLogSearchableDetailItem>& rightColumn() const { return rightColumn_; }
  bool matches(const std::string& text) const override;

 private:
  std::shared_ptr<EventLogSearchableDetailItem> leftColumn_;
  std::shared_ptr<EventLogSearchableDetailItem> rightColumn_;
};

// A titled text with optional help; an empty filter matches, else the title, the info or the help.
class EventLogTextDetailItem final : public EventLogSearchableDetailItem {
 public:
  EventLogTextDetailItem(std::string title, std::string info, std::optional<std::string> help)
      : title_(std::move(title)), info_(std::move(info)), help_(std::move(help)) {}

  const std::string& title() const { return title_; }
  const std::string& info() const { return info_; }
  const std::optional<std::string>& help() const { return help_; }
  bool matches(const std::string& text) const override;

 private:
  std::string title_;
  std::string info_;
  std::optional<std::string> help_;
};

// A titled path; an empty filter matches, else the title or the path.
class EventLogPathDetailItem final : public EventLogSearchableDetailItem {
 public:
  EventLogPathDetailItem(std::string title, std::string path) : title_(std::move(title)), path_(std::move(path)) {}

  const std::string& title() const { return title_; }
  const std::string& path() const { return path_; }
  bool matches(const std::string& text) const override;

 private:
  std::string title_;
  std::string path_;
};

// One event-log row, as a product feature produces it. Threads as the implementation says.
class EventLogItemProviding : public virtual SearchableItemProtocol {
 public:
  virtual EventLogCategory category() const = 0;
  virtual std::string title() const = 0;
  virtual std::vector<std::shared_ptr<EventLogSearchableDetailItem>> details() const = 0;
  // The moment of the event.
  virtual foundation::Date date() const = 0;
};

using EventLogItems = std::vector<std::shared_ptr<EventLogItemProviding>>;

// Groups rows, given in date order, into runs of one calendar day each (a day that comes back after
// another day's row opens a new group); rows the calendar can place on no day are left out. A row's day
// is counted from the start of its day to the start of today, so every row of today, midnight included,
// shares one group. In the current calendar and time zone, as they are at the call. Any thread.
std::vector<EventLogItems> split(const EventLogItems& items);
// The same in `calendar`, with `now` as the present moment.
std::vector<EventLogItems> split(const EventLogItems& items, const foundation::Calendar& calendar,
                                 foundation::Date now);

// The requests of the event log: stateless; each promise asks the process's one event-log manager when
// it runs, on the global user-initiated queue, and settles on the thread on which the back end answers.
class EventLogModelWorker {
 public:
  using EventsPromise = toolkit::Promise<std::shared_ptr<koapi::KOAPIEventLogEventsDataProtocol>, foundation::NSError>;
  using CountPromise = toolkit::Promise<std::int64_t, foundation::NSError>;

  EventLogModelWorker() = delete;

  // The events the query selects. Fails with the back end's error, or with `operationFailed` of
  // `KOErrorDomain` without a manager or for an empty answer. Callable from any thread.
  static std::shared_ptr<EventsPromise> LoadEvents(std::shared_ptr<EventLogQuerySpec> query);
  // The number of events the query selects; fails as `LoadEvents`. Callable from any thread.
  static std::shared_ptr<CountPromise> LoadCount(std::shared_ptr<EventLogQuerySpec> query);
};

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::EventLogCategoryGroups> {
  using E = mosaicore::EventLogCategoryGroups;
  static constexpr std::array cases{std::pair{E::security, std::int64_t{10}}, std::pair{E::licensing, std::int64_t{20}},
                                    std::pair{E::update, std::int64_t{30}}};
};

template <>
struct std::hash<mosaicore::EventLogCategory> {
  std::size_t operator()(const mosaicore::EventLogCategory& category) const;
};
