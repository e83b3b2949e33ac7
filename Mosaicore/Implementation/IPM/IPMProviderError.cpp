#include "Mosaicore/Implementation/IPM/IPMProviderError.h"

#include <array>

#include "IPMContent/APIs/Content/Detail/DoubleDescription.h"

namespace mosaicore {

namespace {

struct CaseEntry {
  const char* name;
  std::uint64_t code;
};

// One entry per case, in the order of `IPMProviderError::Case`.
constexpr std::array<CaseEntry, 12> kCases{{
    {"invalidRequest", 0x1001},
    {"invalidSize", 0x2002},
    {"canceled", 0x1000},
    {"cleanupHelper", 0x1002},
    {"vpnCollect", 0x1003},
    {"statsCollect", 0x1004},
    {"productCollect", 0x1005},
    {"blockedByDOR", 0x1006},
    {"noContent", 0x2001},
    {"invalidToaster", 0x2003},
    {"silenceMode", 0x2004},
    {"invalidResponse", 0x2005},
}};

static_assert(std::variant_size_v<IPMProviderError::Case> == kCases.size(), "one entry per case");

std::string describeSize(appkit::Size size) {
  return ipmcontent::detail::doubleDescription(size.width) + "x" + ipmcontent::detail::doubleDescription(size.height);
}

}  // namespace

std::uint64_t IPMProviderError::errorCode() const { return kCases[case_.index()].code; }

std::string IPMProviderError::description() const {
  std::string text = kCases[case_.index()].name;
  if (const auto* request = std::get_if<InvalidRequest>(&case_)) {
    text += "(" + std::to_string(request->value) + ")";
  } else if (const auto* size = std::get_if<InvalidSize>(&case_)) {
    text += "(" + size->info + ", expected " + describeSize(size->expected) + ", provided " +
            describeSize(size->provided) + ")";
  }
  return text;
}

foundation::NSError IPMProviderError::nsError() const {
  return foundation::NSError(kIPMProviderErrorDomain, static_cast<std::int64_t>(errorCode()),
                             {{foundation::NSLocalizedDescriptionKey, description()}});
}

}  // namespace mosaicore
