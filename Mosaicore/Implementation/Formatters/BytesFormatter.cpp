#include "Mosaicore/Implementation/Formatters/BytesFormatter.h"

#include <limits>
#include <mutex>

namespace mosaicore {

namespace {

struct SharedFormatter {
  std::mutex mutex;
  ByteCountFormatter formatter;
};

SharedFormatter& shared() {
  static SharedFormatter* instance = new SharedFormatter();  // never destroyed: usable during exit
  return *instance;
}

std::string withNoBreakSpaces(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == ' ') {
      result += "\u00A0";
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

std::string BytesFormatter::string(std::int64_t fromByteCount, bool withNbsp, ByteCountFormatter::Units useUnits,
                                   bool includeUnit) {
  std::string text;
  {
    SharedFormatter& formatter = shared();
    std::lock_guard lock(formatter.mutex);
    formatter.formatter.setIncludesUnit(includeUnit);
    formatter.formatter.setAllowedUnits(useUnits);
    text = formatter.formatter.string(fromByteCount);
  }
  return withNbsp ? withNoBreakSpaces(text) : text;
}

std::string BytesFormatter::string(std::uint64_t fromByteCount, bool withNbsp, ByteCountFormatter::Units useUnits,
                                   bool includeUnit) {
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return string(static_cast<std::int64_t>(fromByteCount > largest ? largest : fromByteCount), withNbsp, useUnits,
                includeUnit);
}

}  // namespace mosaicore
