#pragma once

// Why the messaging provider could not deliver an element's content.

#include <cstdint>
#include <string>
#include <variant>

#include "Platform/AppKit/Geometry.h"
#include "Platform/Foundation/Error.h"

namespace mosaicore {

inline constexpr const char* kIPMProviderErrorDomain = "Mosaicore.IPMProviderError";

// A failure of the messaging provider: one case, two of them with a payload. Two errors are equal when
// their codes are, whatever their payloads. A value; any thread.
class IPMProviderError : public foundation::ErrorBase<IPMProviderError> {
 public:
  struct InvalidRequest {
    std::uint64_t value = 0;
  };
  struct InvalidSize {
    std::string info;
    appkit::Size expected;
    appkit::Size provided;
  };
  struct Canceled {};
  struct CleanupHelper {};
  struct VpnCollect {};
  struct StatsCollect {};
  struct ProductCollect {};
  struct BlockedByDOR {};
  struct NoContent {};
  struct InvalidToaster {};
  struct SilenceMode {};
  struct InvalidResponse {};
  using Case = std::variant<InvalidRequest, InvalidSize, Canceled, CleanupHelper, VpnCollect, StatsCollect,
                            ProductCollect, BlockedByDOR, NoContent, InvalidToaster, SilenceMode, InvalidResponse>;

  IPMProviderError(Case case_) : case_(std::move(case_)) {}  // NOLINT: a case is an error

  static IPMProviderError invalidRequest(std::uint64_t value) { return Case(InvalidRequest{value}); }
  static IPMProviderError invalidSize(std::string info, appkit::Size expected, appkit::Size provided) {
    return Case(InvalidSize{std::move(info), expected, provided});
  }
  static IPMProviderError canceled() { return Case(Canceled{}); }
  static IPMProviderError cleanupHelper() { return Case(CleanupHelper{}); }
  static IPMProviderError vpnCollect() { return Case(VpnCollect{}); }
  static IPMProviderError statsCollect() { return Case(StatsCollect{}); }
  static IPMProviderError productCollect() { return Case(ProductCollect{}); }
  static IPMProviderError blockedByDOR() { return Case(BlockedByDOR{}); }
  static IPMProviderError noContent() { return Case(NoContent{}); }
  static IPMProviderError invalidToaster() { return Case(InvalidToaster{}); }
  static IPMProviderError silenceMode() { return Case(SilenceMode{}); }
  static IPMProviderError invalidResponse() { return Case(InvalidResponse{}); }

  const Case& value() const { return case_; }
  // 0x1000 to 0x1006 for failures of the request, 0x2001 to 0x2005 for failures of its content.
  std::uint64_t errorCode() const;

  std::string description() const override;
  // Domain `kIPMProviderErrorDomain`, `errorCode` as the code.
  foundation::NSError nsError() const override;

  friend bool operator==(const IPMProviderError& a, const IPMProviderError& b) {
    return a.errorCode() == b.errorCode();
  }

 private:
  Case case_;
};

}  // namespace mosaicore
