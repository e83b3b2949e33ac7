#include "Mosaicore/Implementation/Extensions/MCNextEventCalculator.h"

#include <gtest/gtest.h>

namespace {

using mosaicore::MCNextEventCalculator;
using Results = MCNextEventCalculator::MCNextEventCalcuatorResults;

TEST(MCNextEventCalculatorTest, DueMissedOrClockWentBack) {
  struct Case {
    double last, now, mean;
    Results expected;
  } cases[] = {
      {100, 150, 60, Results::timeToEvent{10}},
      {100, 161, 60, Results::eventMissed{}},
      {200, 150, 60, Results::systemTimeMovedBackwards{}},
      {100, 100, 60, Results::timeToEvent{60}},  // the same moment leaves the whole period
      {100, 160, 60, Results::timeToEvent{0}},   // exactly the period is still due
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MCNextEventCalculator::calculateTimeout(c.last, c.now, c.mean), c.expected) << c.last << " " << c.now;
    EXPECT_EQ(MCNextEventCalculator::calculateTimeout(foundation::Date{c.last}, foundation::Date{c.now}, c.mean),
              c.expected);
  }
  EXPECT_TRUE(MCNextEventCalculator::calculateTimeout(100, 161, 60).isMissed());
  EXPECT_FALSE(MCNextEventCalculator::calculateTimeout(100, 161, 60).isTimeMoved());
  EXPECT_TRUE(MCNextEventCalculator::calculateTimeout(200, 150, 60).isTimeMoved());
  EXPECT_FALSE(MCNextEventCalculator::calculateTimeout(200, 150, 60).isMissed());
}

}  // namespace
