#pragma once

#include <cstdint>

namespace kouconfig {

// How the files of a `KouConfig` are stored. A value type.
struct KouConfigOptions {
  std::uint64_t rawValue = 0;

  // The defaults file is scrambled with the defaults key (see `XorStream`).
  static const KouConfigOptions xoredDefaults;

  constexpr bool contains(KouConfigOptions other) const { return (rawValue & other.rawValue) == other.rawValue; }
  friend constexpr KouConfigOptions operator|(KouConfigOptions a, KouConfigOptions b) {
    return {a.rawValue | b.rawValue};
  }
  friend constexpr KouConfigOptions operator&(KouConfigOptions a, KouConfigOptions b) {
    return {a.rawValue & b.rawValue};
  }
  friend constexpr bool operator==(KouConfigOptions, KouConfigOptions) = default;
};

inline constexpr KouConfigOptions KouConfigOptions::xoredDefaults{1};

}  // namespace kouconfig
