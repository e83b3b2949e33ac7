#include "Mosaicore/Implementation/Formatters/ByteCountFormatter.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <array>
#include <cstddef>

namespace mosaicore {

namespace {

struct Unit {
  ByteCountFormatter::Units flag;
  int exponent;  // the unit is 10^exponent bytes
  int fractionDigits;
  const char* text;
};

constexpr std::array<Unit, 9> kUnits{{
    {ByteCountFormatter::Units::useBytes, 0, 0, "bytes"},
    {ByteCountFormatter::Units::useKB, 3, 0, "KB"},
    {ByteCountFormatter::Units::useMB, 6, 1, "MB"},
    {ByteCountFormatter::Units::useGB, 9, 2, "GB"},
    {ByteCountFormatter::Units::useTB, 12, 2, "TB"},
    {ByteCountFormatter::Units::usePB, 15, 2, "PB"},
    {ByteCountFormatter::Units::useEB, 18, 2, "EB"},
    {ByteCountFormatter::Units::useZB, 21, 2, "ZB"},
    {ByteCountFormatter::Units::useYBOrHigher, 24, 2, "YB"},
}};

// The largest exponent whose power of ten fits in 64 bits; a count never fills a larger unit.
constexpr int kLargestFittingExponent = 19;

constexpr std::uint64_t powerOfTen(int exponent) {
  std::uint64_t value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

bool allowed(ByteCountFormatter::Units allowedUnits, const Unit& unit) {
  if (allowedUnits.rawValue == 0) return true;
  return (allowedUnits.rawValue & unit.flag.rawValue) != 0;
}

// Whether `magnitude` written in `unit`, rounded half to even to the unit's digits, reaches 1,000.
bool roundsToThousand(std::uint64_t magnitude, const Unit& unit) {
  if (unit.exponent >= kLargestFittingExponent) return false;
  std::uint64_t size = powerOfTen(unit.exponent);
  std::uint64_t whole = magnitude / size;
  if (whole >= 1000) return true;
  if (whole != 999 || unit.exponent == 0) return false;
  // 999.x reaches 1000 from half a last digit below the next whole number; a tie rounds up, as 9 is odd.
  std::uint64_t half = size / (2 * powerOfTen(unit.fractionDigits));
  return magnitude % size >= size - half;
}

// `magnitude` / 10^exponent in the locale's digits, exactly rounded.
std::string formatNumber(std::uint64_t magnitude, bool negative, const Unit& unit) {
  std::string decimal = (negative ? "-" : "") + std::to_string(magnitude) + "E-" + std::to_string(unit.exponent);
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
                       .precision(icu::number::Precision::maxFraction(unit.fractionDigits))
                       .roundingMode(UNUM_ROUND_HALFEVEN);
  auto formatted = formatter.formatDecimal(icu::StringPiece(decimal.data(), static_cast<int32_t>(decimal.size())),
                                           status);
  std::string result;
  if (U_FAILURE(status)) return decimal;
  icu::UnicodeString text = formatted.toString(status);
  if (U_FAILURE(status)) return decimal;
  return text.toUTF8String(result);
}

}  // namespace

std::string ByteCountFormatter::string(std::int64_t fromByteCount) const {
  bool negative = fromByteCount < 0;
  // The magnitude of the most negative count still fits in 64 unsigned bits.
  std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(fromByteCount)
                                     : static_cast<std::uint64_t>(fromByteCount);

  std::size_t chosen = kUnits.size();
  for (std::size_t i = 0; i < kUnits.size(); ++i) {
    if (!allowed(allowedUnits_, kUnits[i])) continue;
    if (chosen == kUnits.size()) chosen = i;  // the smallest allowed unit, for counts below all of them
    if (kUnits[i].exponent < kLargestFittingExponent && magnitude >= powerOfTen(kUnits[i].exponent)) chosen = i;
  }
  if (chosen == kUnits.size()) chosen = 0;  // a set naming no unit we know: bytes
  // Rounding up to 1,000 moves on to the unit right above only: with a gap in the allowed units the
  // count would come out as a fraction of a far larger unit ("0 GB" for 5,000 KB).
  const std::size_t above = chosen + 1;
  if (above < kUnits.size() && allowed(allowedUnits_, kUnits[above]) && roundsToThousand(magnitude, kUnits[chosen])) {
    chosen = above;
  }

  const Unit& unit = kUnits[chosen];
  std::string number = formatNumber(magnitude, negative, unit);
  if (!includesUnit_) return number;
  const char* text = unit.exponent == 0 && magnitude == 1 ? "byte" : unit.text;
  return number + " " + text;
}

}  // namespace mosaicore
