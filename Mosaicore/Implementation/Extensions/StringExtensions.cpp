#include "Mosaicore/Implementation/Extensions/StringExtensions.h"

#include <unicode/utf8.h>

#include <vector>

#include "Mosaicore/Implementation/BrandDefinitions.h"
#include "Mosaicore/Implementation/Extensions/DataExtensions.h"
#include "Platform/Foundation/FatalError.h"
#include "ToolKit/Characters.h"

namespace mosaicore {

namespace {

bool isValidUTF8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());  // NOLINT: bytes of the text
  auto length = static_cast<std::int32_t>(text.size());
  std::int32_t index = 0;
  while (index < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, index, length, c);
    if (c < 0) return false;
  }
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares two runs of decimal digits by value, however long they are.
int compareDigitRuns(std::string_view left, std::string_view right) {
  auto stripZeros = [](std::string_view run) {
    std::size_t first = run.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : run.substr(first);
  };
  left = stripZeros(left);
  right = stripZeros(right);
  if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
  int order = left.compare(right);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The byte length of the first `count` characters of `text`, or none when `text` has `count` characters
// or fewer (so that the caller keeps the whole string).
std::optional<std::size_t> lengthOfFirstCharactersIfLonger(std::string_view text, std::size_t count) {
  std::vector<std::size_t> boundaries = toolkit::characterBoundaries(text);
  if (boundaries.size() - 1 <= count) return std::nullopt;
  return boundaries[count];
}

}  // namespace

std::optional<foundation::Data> sha1Data(std::string_view string) {
  if (!isValidUTF8(string)) return std::nullopt;
  return digestSHA1(foundation::Data(string.begin(), string.end()));
}

int compareVersionStrings(std::string_view left, std::string_view right) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() && j < right.size()) {
    if (isDigit(left[i]) && isDigit(right[j])) {
      std::size_t iEnd = i;
      while (iEnd < left.size() && isDigit(left[iEnd])) ++iEnd;
      std::size_t jEnd = j;
      while (jEnd < right.size() && isDigit(right[jEnd])) ++jEnd;
      if (int order = compareDigitRuns(left.substr(i, iEnd - i), right.substr(j, jEnd - j)); order != 0) return order;
      i = iEnd;
      j = jEnd;
      continue;
    }
    auto a = static_cast<unsigned char>(left[i]);
    auto b = static_cast<unsigned char>(right[j]);
    if (a != b) return a < b ? -1 : 1;
    ++i;
    ++j;
  }
  bool leftDone = i >= left.size();
  bool rightDone = j >= right.size();
  if (leftDone && rightDone) return 0;
  return leftDone ? -1 : 1;
}

bool isCompatibleFor(std::string_view version, std::string_view minVersion, std::string_view maxVersion) {
  if (!minVersion.empty() && compareVersionStrings(version, minVersion) < 0) return false;
  if (maxVersion.empty()) return true;
  return compareVersionStrings(version, maxVersion) <= 0;
}

std::optional<std::string> ipmNavigationURLToInternalNavigationPath(std::string_view string) {
  if (!string.starts_with(BrandDefinitions::VPNCustomURLScheme)) return std::nullopt;
  static constexpr std::string_view kSeparator = ":/";
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t found = string.find(kSeparator, start);
    if (found == std::string_view::npos) {
      pieces.push_back(string.substr(start));
      break;
    }
    pieces.push_back(string.substr(start, found - start));
    start = found + kSeparator.size();
  }
  if (pieces.size() != 2) return std::nullopt;
  return std::string(pieces[1]);
}

std::optional<std::string> nonEmptyOrNil(std::string_view string) {
  if (string.empty()) return std::nullopt;
  return std::string(string);
}

std::string initials(std::string_view string) {
  // "Three or more characters: the first two" is the same as the first two when there are more than two.
  return prefix(string, 2);
}

std::string prefix(std::string_view string, std::ptrdiff_t n) {
  if (n < 0)
    foundation::fatalError("prefix: the number of characters must not be negative, found " + std::to_string(n));
  auto length = lengthOfFirstCharactersIfLonger(string, static_cast<std::size_t>(n));
  return std::string(length ? string.substr(0, *length) : string);
}

}  // namespace mosaicore
