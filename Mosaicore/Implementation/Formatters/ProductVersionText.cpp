// The text form of a product version with its build hash: "<hash>-<major>.<minor>.<patch>".

#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusVocabulary.h"

namespace mosaicore {

namespace {

// A decimal unsigned 32-bit number with an optional leading "+", nothing else.
std::optional<std::uint32_t> parseNumber(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ProductVersionSpec> ProductVersionSpec::parse(std::string_view versionString) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= versionString.size(); ++i) {
    if (i == versionString.size() || versionString[i] == '-' || versionString[i] == '.') {
      pieces.push_back(versionString.substr(start, i - start));
      start = i + 1;
    }
  }
  if (pieces.size() != 3 && pieces.size() != 4) return std::nullopt;
  auto major = parseNumber(pieces[1]);
  auto minor = parseNumber(pieces[2]);
  auto patch = pieces.size() == 4 ? parseNumber(pieces[3]) : std::optional<std::uint32_t>(0);
  if (!major || !minor || !patch) return std::nullopt;
  return ProductVersionSpec{*major, *minor, *patch, std::string(pieces[0])};
}

std::string ProductVersionSpec::assemble() const { return buildHash + "-" + short_(); }

}  // namespace mosaicore
