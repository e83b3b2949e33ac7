#include "Mosaicore/Implementation/Extensions/MCNextEventCalculator.h"

namespace mosaicore {

using Results = MCNextEventCalculator::MCNextEventCalcuatorResults;

Results MCNextEventCalculator::calculateTimeout(double lastEventTime, double now, double meanTime) {
  if (lastEventTime > now) return Results::systemTimeMovedBackwards{};
  double elapsed = now - lastEventTime;
  if (elapsed > meanTime) return Results::eventMissed{};
  return Results::timeToEvent{meanTime - elapsed};
}

Results MCNextEventCalculator::calculateTimeout(foundation::Date lastEventTime, foundation::Date now, double meanTime) {
  return calculateTimeout(lastEventTime.timeIntervalSince1970, now.timeIntervalSince1970, meanTime);
}

}  // namespace mosaicore
