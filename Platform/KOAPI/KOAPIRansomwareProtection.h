#pragma once

// The back end's ransomware-protection vocabulary: the file categories whose extensions it knows, and
// the rules object (protected folders, protected extensions, trusted applications) it reports.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace koapi {

// The categories of file extensions the back end groups; passed to it by raw value.
enum class KOAPIRansomwareExtensionCategories : std::int64_t {
  archives = 0,
  audio = 1,
  database = 2,
  disc = 3,
  documents = 4,
  photos = 5,
  videos = 6,
  system = 7,
};

// The members of the rules object, `X(Type, name, Name)` in declaration order. The lists hold the
// back end's strings as it keeps them (paths, extensions without a dot, application identifiers).
#define KOAPI_RANSOMWARE_SHIELD_RULES_MEMBERS(X)                                \
  X(std::vector<std::string>, protectedDirectories, ProtectedDirectories)       \
  X(std::vector<std::string>, protectedFileExtensions, ProtectedFileExtensions) \
  X(std::vector<std::string>, trustedApplications, TrustedApplications)

// The ransomware shield's rules as the back end reports them: immutable, readable on any thread.
class KOAPIRansomwareShieldRulesProtocol : public virtual foundation::Object {
 public:
#define KOAPI_DECLARE_RULES_GETTER(Type, name, Name) virtual Type name() const = 0;
  KOAPI_RANSOMWARE_SHIELD_RULES_MEMBERS(KOAPI_DECLARE_RULES_GETTER)
#undef KOAPI_DECLARE_RULES_GETTER
};

}  // namespace koapi

template <>
struct foundation::EnumTraits<koapi::KOAPIRansomwareExtensionCategories> {
  static constexpr std::array cases{
      std::pair{koapi::KOAPIRansomwareExtensionCategories::archives, std::int64_t{0}},
      std::pair{koapi::KOAPIRansomwareExtensionCategories::audio, std::int64_t{1}},
      std::pair{koapi::KOAPIRansomwareExtensionCategories::database, std::int64_t{2}},
      std::pair{koapi::KOAPIRansomwareExtensionCategories::disc, std::int64_t{3}},
      std::pair{koapi::KOAPIRansomwareExtensionCategories::documents, std::int64_t{4}},
      std::pair{koapi::KOAPIRansomwareExtensionCategories::photos, std::int64_t{5}},
      std::pair{koapi::KOAPIRansomwareExtensionCategories::videos, std::int64_t{6}},
      std::pair{koapi::KOAPIRansomwareExtensionCategories::system, std::int64_t{7}},
  };
};
