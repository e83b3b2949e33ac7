#pragma once

// The back end's log sink: the back end writes its own log lines through an object the host supplies.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace koapi {

// Severity of a back-end log line, in rising order.
enum class KOAPILogSeverity : std::int64_t {
  debug = 100000,
  info = 200000,
  warning = 300000,
  error = 400000,
  critical = 500000,
};

// The interface of the back end's log sink; the host installs one with `KOAPIFactory::setLogger`. The
// back end calls it from any of its threads, so an adopter must be usable from any thread.
class KOAPILoggerProtocol : public virtual foundation::Object {
 public:
  virtual void log(const std::string& message, KOAPILogSeverity severity) = 0;
};

}  // namespace koapi

template <>
struct foundation::EnumTraits<koapi::KOAPILogSeverity> {
  static constexpr std::array cases{
      std::pair{koapi::KOAPILogSeverity::debug, std::int64_t{100000}},
      std::pair{koapi::KOAPILogSeverity::info, std::int64_t{200000}},
      std::pair{koapi::KOAPILogSeverity::warning, std::int64_t{300000}},
      std::pair{koapi::KOAPILogSeverity::error, std::int64_t{400000}},
      std::pair{koapi::KOAPILogSeverity::critical, std::int64_t{500000}},
  };
};
