/*
 * Reads the system clock in fractional seconds; clock adjustments can move it backwards.
 */
#include "Platform/Foundation/Values.h"

#include <chrono>

namespace foundation {

Date Date::now() {
  using namespace std::chrono;
  return Date{duration<double>(system_clock::now().time_since_epoch()).count()};
}

}  // namespace foundation
