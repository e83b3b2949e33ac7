#pragma once

// The brand configuration with which the host tells the back end which product it runs for.

#include <array>
#include <cstdint>
#include <utility>

#include "Platform/Foundation/RawRepresentable.h"

namespace koapi {

// Which product line the back end serves: it picks the services, defaults and texts of that product.
enum class KOAPIBrandConfigurations : std::int64_t {
  generic = 0,
  antivirus = 1,
  antivirusPremium = 2,
  vpn = 3,
  cleanup = 4,
  suite = 5,
};

}  // namespace koapi

template <>
struct foundation::EnumTraits<koapi::KOAPIBrandConfigurations> {
  static constexpr std::array cases{
      std::pair{koapi::KOAPIBrandConfigurations::generic, std::int64_t{0}},
      std::pair{koapi::KOAPIBrandConfigurations::antivirus, std::int64_t{1}},
      std::pair{koapi::KOAPIBrandConfigurations::antivirusPremium, std::int64_t{2}},
      std::pair{koapi::KOAPIBrandConfigurations::vpn, std::int64_t{3}},
      std::pair{koapi::KOAPIBrandConfigurations::cleanup, std::int64_t{4}},
      std::pair{koapi::KOAPIBrandConfigurations::suite, std::int64_t{5}},
  };
};
