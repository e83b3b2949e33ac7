#pragma once

// Byte counts as text for the user interface, and rough estimates of how much media fits in them.

#include <cstdint>
#include <string>

#include "Mosaicore/Implementation/Formatters/ByteCountFormatter.h"

namespace mosaicore {

// Formats byte counts through one process-wide `ByteCountFormatter`, made on first use; each call sets
// the formatter up and uses it under one lock, so calls from several threads never see each other's
// settings. Any thread.
class BytesFormatter {
 public:
  BytesFormatter() = delete;

  // `fromByteCount` written in `useUnits`, with the unit when `includeUnit`; with `withNbsp` every space
  // is a no-break space (U+00A0), so that number and unit never wrap apart.
  static std::string string(std::int64_t fromByteCount, bool withNbsp, ByteCountFormatter::Units useUnits,
                            bool includeUnit);
  // The same; counts above the largest signed count are written as that count.
  static std::string string(std::uint64_t fromByteCount, bool withNbsp, ByteCountFormatter::Units useUnits,
                            bool includeUnit);

  // How many songs (4 MB each), pictures (3 MB), hours of video (960 MB) and minutes of video (16 MB)
  // fit in `forByteCount`, rounded down.
  static std::uint64_t Songs(std::uint64_t forByteCount) { return forByteCount / 4'000'000U; }
  static std::uint64_t Pictures(std::uint64_t forByteCount) { return forByteCount / 3'000'000U; }
  static std::uint64_t VideoHours(std::uint64_t forByteCount) { return forByteCount / 960'000'000U; }
  static std::uint64_t VideoMinutes(std::uint64_t forByteCount) { return forByteCount / 16'000'000U; }
};

}  // namespace mosaicore
