#pragma once

// The system permissions the product needs, as a set.

#include <array>
#include <cstdint>
#include <optional>

namespace modulekit {

// A set of system access rights (full disk access, extensions, proxy, scanning, certificate, VPN
// configuration). Plain value; any thread.
struct SystemAccessRights {
  std::int64_t rawValue = 0;

  static const SystemAccessRights fda;    // full disk access
  static const SystemAccessRights kext;   // kernel extension
  static const SystemAccessRights sext;   // system extension
  static const SystemAccessRights proxy;  // network proxy
  static const SystemAccessRights scan;   // scanning
  static const SystemAccessRights cert;   // certificate
  static const SystemAccessRights vpn;    // VPN configuration

  // The seven rights, one per element, in the order above.
  static const std::array<SystemAccessRights, 7> allExistingRights;

  constexpr bool contains(SystemAccessRights member) const { return (rawValue & member.rawValue) == member.rawValue; }
  constexpr bool isEmpty() const { return rawValue == 0; }

  // Adds `member`'s bits; answers whether any of them were new.
  constexpr bool insert(SystemAccessRights member) {
    bool inserted = (rawValue & member.rawValue) != member.rawValue;
    rawValue |= member.rawValue;
    return inserted;
  }
  // Clears `member`'s bits; answers the bits that were set, or none when none of them were.
  constexpr std::optional<SystemAccessRights> remove(SystemAccessRights member) {
    SystemAccessRights removed{rawValue & member.rawValue};
    rawValue &= ~member.rawValue;
    if (removed.isEmpty()) return std::nullopt;
    return removed;
  }
  // The rights of this set without those of `other`.
  constexpr SystemAccessRights subtracting(SystemAccessRights other) const { return {rawValue & ~other.rawValue}; }

  friend constexpr SystemAccessRights operator|(SystemAccessRights a, SystemAccessRights b) {
    return {a.rawValue | b.rawValue};
  }
  friend constexpr SystemAccessRights operator&(SystemAccessRights a, SystemAccessRights b) {
    return {a.rawValue & b.rawValue};
  }
  friend constexpr SystemAccessRights operator^(SystemAccessRights a, SystemAccessRights b) {
    return {a.rawValue ^ b.rawValue};
  }
  friend constexpr bool operator==(SystemAccessRights, SystemAccessRights) = default;
};

inline constexpr SystemAccessRights SystemAccessRights::fda{1};
inline constexpr SystemAccessRights SystemAccessRights::kext{2};
inline constexpr SystemAccessRights SystemAccessRights::sext{4};
inline constexpr SystemAccessRights SystemAccessRights::proxy{8};
inline constexpr SystemAccessRights SystemAccessRights::scan{16};
inline constexpr SystemAccessRights SystemAccessRights::cert{32};
inline constexpr SystemAccessRights SystemAccessRights::vpn{64};
inline constexpr std::array<SystemAccessRights, 7> SystemAccessRights::allExistingRights{
    SystemAccessRights::fda,  SystemAccessRights::kext, SystemAccessRights::sext, SystemAccessRights::proxy,
    SystemAccessRights::scan, SystemAccessRights::cert, SystemAccessRights::vpn,
};

}  // namespace modulekit
