#pragma once

// Byte counts as text in decimal units (1 KB is 1,000 bytes): "999 bytes", "1 byte", "123 KB",
// "1.5 MB", "2.47 GB". Kilobytes and bytes are whole numbers, megabytes carry one fraction digit and
// larger units two, rounded half to even and without trailing zeros, in the user's locale's digits and
// separators ("1,5 MB" in German); the unit texts are the same in every locale. A zero count is written
// as a number ("0 bytes").

#include <cstdint>
#include <string>

namespace mosaicore {

// A formatter of byte counts with its settings. Used by one thread at a time.
class ByteCountFormatter {
 public:
  // The units a count may be written in.
  struct Units {
    std::uint32_t rawValue = 0;

    // No unit named: every unit may be used.
    static const Units useDefault;
    static const Units useBytes;
    static const Units useKB;
    static const Units useMB;
    static const Units useGB;
    static const Units useTB;
    static const Units usePB;
    static const Units useEB;
    static const Units useZB;
    static const Units useYBOrHigher;
    static const Units useAll;

    constexpr bool contains(Units other) const { return (rawValue & other.rawValue) == other.rawValue; }
    friend constexpr Units operator|(Units a, Units b) { return Units{a.rawValue | b.rawValue}; }
    friend constexpr Units operator&(Units a, Units b) { return Units{a.rawValue & b.rawValue}; }
    friend constexpr Units operator^(Units a, Units b) { return Units{a.rawValue ^ b.rawValue}; }
    friend constexpr Units operator~(Units a) { return Units{~a.rawValue}; }
    friend constexpr bool operator==(Units, Units) = default;
  };

  Units allowedUnits() const { return allowedUnits_; }
  void setAllowedUnits(Units units) { allowedUnits_ = units; }
  // Whether the unit follows the number; without it the text is the number alone.
  bool includesUnit() const { return includesUnit_; }
  void setIncludesUnit(bool includesUnit) { includesUnit_ = includesUnit; }

  // The count in the largest allowed unit that it fills at least once (the smallest allowed unit for
  // smaller counts), moving to the unit right above when it is allowed and rounding reaches 1,000;
  // negative counts are written with their sign.
  std::string string(std::int64_t fromByteCount) const;

 private:
  Units allowedUnits_ = Units::useDefault;
  bool includesUnit_ = true;
};

inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useDefault{0};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useBytes{1U << 0U};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useKB{1U << 1U};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useMB{1U << 2U};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useGB{1U << 3U};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useTB{1U << 4U};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::usePB{1U << 5U};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useEB{1U << 6U};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useZB{1U << 7U};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useYBOrHigher{0xFF00U};
inline constexpr ByteCountFormatter::Units ByteCountFormatter::Units::useAll{0xFFFFU};

}  // namespace mosaicore
