// Context strings of scheduled scan tasks, as the back end hands them back: either the parts they hold or
// the parser's own error, never a crash; what parses writes back to a text that parses to the same parts.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Fuzz/QuietLogging.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Mosaicore/ScheduledParser/ScheduledInfoParser.h"
#include "Platform/Foundation/Values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The parser logs every input it rejects, at error level.
  static const std::shared_ptr<mosaicore::ExceptionSafeLogger> logger = [] {
    fuzz::quietFrameworkLogging();
    return mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::Scanning);
  }();
  std::string_view text = foundation::charactersOf(data, size);
  using mosaicore::ScheduledInfoParser;
  try {
    auto parsed = ScheduledInfoParser::parse(text, *logger);
    bool hasCustom = text.find(':', text.find(':', text.find(':') + 1) + 1) != std::string_view::npos;
    auto written = ScheduledInfoParser::createContextData(
        parsed.userId, parsed.scanType, hasCustom ? std::optional(parsed.customString) : std::nullopt);
    if (!(ScheduledInfoParser::parse(written, *logger) == parsed)) std::abort();
  } catch (const mosaicore::ParsingError&) {
  }
  return 0;
}
