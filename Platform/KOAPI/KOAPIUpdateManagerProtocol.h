#pragma once

#include <cstdint>

#include "Platform/Foundation/Object.h"

namespace koapi {

// What an update brings up to date: an option set.
struct KOAPIUpdateTypes {
  std::uint32_t rawValue = 0;

  // The virus definitions.
  static const KOAPIUpdateTypes vps;
  // The program itself.
  static const KOAPIUpdateTypes program;

  constexpr bool contains(KOAPIUpdateTypes other) const { return (rawValue & other.rawValue) == other.rawValue; }
  constexpr bool isEmpty() const { return rawValue == 0; }
  friend constexpr KOAPIUpdateTypes operator|(KOAPIUpdateTypes a, KOAPIUpdateTypes b) {
    return {a.rawValue | b.rawValue};
  }
  friend constexpr KOAPIUpdateTypes operator&(KOAPIUpdateTypes a, KOAPIUpdateTypes b) {
    return {a.rawValue & b.rawValue};
  }
  friend constexpr bool operator==(KOAPIUpdateTypes, KOAPIUpdateTypes) = default;
};

inline constexpr KOAPIUpdateTypes KOAPIUpdateTypes::vps{1u << 0};
inline constexpr KOAPIUpdateTypes KOAPIUpdateTypes::program{1u << 1};

// The back end's update manager: checks for and installs product updates. Usable from any thread; its
// blocking calls run on the caller's thread and follow the rules of `KOAPIFactory.h`.
class KOAPIUpdateManagerProtocol : public virtual foundation::Object {
 public:
  // Starts an update of `types` in the back end and returns once it is under way (not when it is done).
  virtual void start(KOAPIUpdateTypes types) = 0;
};

}  // namespace koapi
