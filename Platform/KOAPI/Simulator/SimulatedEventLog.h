#pragma once

// The simulated back end's event log and activity statistics: the events it recorded and the dated
// activity counts from which it answers statistics.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/KOAPI/KOAPIEventLogManagerProtocol.h"

namespace koapi::simulator {

// An event as the simulated back end keeps it. Immutable.
class SimulatedEvent final : public KOAPIEventLogEventProtocol {
 public:
  SimulatedEvent(std::uint64_t eventId, std::int64_t type, std::int64_t severity, std::uint32_t userId,
                 foundation::Date date, std::string message)
      : eventId_(eventId),
        type_(type),
        severity_(severity),
        userId_(userId),
        date_(date),
        message_(std::move(message)) {}

  std::uint64_t eventId() const override { return eventId_; }
  std::int64_t type() const override { return type_; }
  std::int64_t severity() const override { return severity_; }
  std::uint32_t userId() const override { return userId_; }
  foundation::Date date() const override { return date_; }
  std::string message() const override { return message_; }

 private:
  std::uint64_t eventId_;
  std::int64_t type_;
  std::int64_t severity_;
  std::uint32_t userId_;
  foundation::Date date_;
  std::string message_;
};

// A count of items and bytes, as the back end answers it.
class SimulatedCountBytes final : public KOAPIActivityCountBytesProtocol {
 public:
  SimulatedCountBytes(std::int64_t items, std::int64_t bytes) : items_(items), bytes_(bytes) {}
  std::int64_t items() const override { return items_; }
  void setItems(std::int64_t items) override { items_ = items; }
  std::int64_t bytes() const override { return bytes_; }
  void setBytes(std::int64_t bytes) override { bytes_ = bytes; }

 private:
  std::int64_t items_;
  std::int64_t bytes_;
};

// The event log's state. Usable from any thread: one mutex guards it.
class SimulatedEventLog {
 public:
  // Records an event (ids count up from 1) and answers it.
  std::shared_ptr<SimulatedEvent> addEvent(std::int64_t type, std::int64_t severity, std::uint32_t userId,
                                           foundation::Date date, std::string message);
  // The events the query selects, newest first (a null query selects all).
  std::vector<std::shared_ptr<KOAPIEventLogEventProtocol>> select(
      const KOAPIEventLogEventQuerySpecProtocol* query) const;

  // Counts activity at `date`.
  void recordActivity(foundation::Date date, std::int64_t items, std::int64_t bytes);
  // The activity of the frames `range` selects, counted back from `now` in frames of `count` units (in
  // the current calendar); unit `all` makes one frame of everything. Sums saturate.
  std::vector<std::shared_ptr<KOAPIActivityCountBytesProtocol>> frames(KOAPIEventLogActivityFrameUnits unit,
                                                                       std::int32_t count, KOAPIRange range,
                                                                       foundation::Date now) const;

 private:
  struct Activity {
    foundation::Date date;
    std::int64_t items;
    std::int64_t bytes;
  };

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<SimulatedEvent>> events_;
  std::uint64_t lastId_ = 0;
  std::vector<Activity> activity_;
};

}  // namespace koapi::simulator
