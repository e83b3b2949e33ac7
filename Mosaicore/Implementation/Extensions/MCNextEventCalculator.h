#pragma once

// Whether the next occurrence of a periodic event is still due, given the time of the last one and the
// mean period.

#include <variant>

#include "Platform/Foundation/Values.h"

namespace mosaicore {

// The calculation, as static functions only. Any thread.
struct MCNextEventCalculator {
  MCNextEventCalculator() = delete;

  // The outcome of one calculation. Plain value.
  struct MCNextEventCalcuatorResults {
    // The next event is due in `seconds` (zero or more).
    struct timeToEvent {
      double seconds = 0;
      friend bool operator==(const timeToEvent&, const timeToEvent&) = default;
    };
    // The last event lies after now: the clock went backwards.
    struct systemTimeMovedBackwards {
      friend bool operator==(const systemTimeMovedBackwards&, const systemTimeMovedBackwards&) = default;
    };
    // More than the mean period has passed since the last event.
    struct eventMissed {
      friend bool operator==(const eventMissed&, const eventMissed&) = default;
    };

    MCNextEventCalcuatorResults(timeToEvent value) : value(value) {}  // NOLINT(google-explicit-constructor)
    // NOLINTNEXTLINE(google-explicit-constructor)
    MCNextEventCalcuatorResults(systemTimeMovedBackwards value) : value(value) {}
    MCNextEventCalcuatorResults(eventMissed value) : value(value) {}  // NOLINT(google-explicit-constructor)

    bool isMissed() const { return std::holds_alternative<eventMissed>(value); }
    bool isTimeMoved() const { return std::holds_alternative<systemTimeMovedBackwards>(value); }

    std::variant<timeToEvent, systemTimeMovedBackwards, eventMissed> value;
    friend bool operator==(const MCNextEventCalcuatorResults&, const MCNextEventCalcuatorResults&) = default;
  };

  // `systemTimeMovedBackwards` when `lastEventTime` lies after `now`; `eventMissed` when more than
  // `meanTime` seconds lie between them; otherwise `timeToEvent` with what is left of `meanTime`. Both
  // comparisons are strict: the same moment leaves the whole period, exactly the period leaves zero.
  static MCNextEventCalcuatorResults calculateTimeout(double lastEventTime, double now, double meanTime);
  // The same with dates, in seconds since 1970.
  static MCNextEventCalcuatorResults calculateTimeout(foundation::Date lastEventTime, foundation::Date now,
                                                      double meanTime);
};

}  // namespace mosaicore
