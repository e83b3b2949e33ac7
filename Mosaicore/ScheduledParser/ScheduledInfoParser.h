#pragma once

// The context string by which the host tags a scheduled task with the user and the kind of scheduled
// scan: "1.0:<user id>:<scan type>" or "1.0:<user id>:<scan type>:<custom string>", where the custom
// string may itself hold ":".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace mosaicore {

// The kind of scheduled scan a task runs; written as a string literal where a type is expected,
// compared and hashed by its text. Plain value.
struct ScheduledScanInfoType : foundation::StringIdentifier<ScheduledScanInfoType> {
  ScheduledScanInfoType(const char* rawValue) : StringIdentifier{rawValue} {}  // NOLINT: literals are types
  explicit ScheduledScanInfoType(std::string rawValue) : StringIdentifier{std::move(rawValue)} {}

  static const ScheduledScanInfoType smartScan;
  static const ScheduledScanInfoType ccScan;
  static const ScheduledScanInfoType bcScan;
  // The three, in this order.
  static const std::vector<ScheduledScanInfoType> all;

  // The value as the error messages quote it: ScheduledScanInfoType(rawValue: "<text>").
  std::string description() const;
};

inline const ScheduledScanInfoType ScheduledScanInfoType::smartScan{"smartScan"};
inline const ScheduledScanInfoType ScheduledScanInfoType::ccScan{"ccScan"};
inline const ScheduledScanInfoType ScheduledScanInfoType::bcScan{"bcScan"};
inline const std::vector<ScheduledScanInfoType> ScheduledScanInfoType::all{smartScan, ccScan, bcScan};

// Why a context string could not be read. A value compared by case.
class ParsingError : public foundation::ErrorBase<ParsingError> {
 public:
  enum class Code { invalidFormat };

  static ParsingError invalidFormat() { return ParsingError(Code::invalidFormat); }

  Code code() const { return code_; }
  std::string description() const override;

  friend bool operator==(const ParsingError& a, const ParsingError& b) { return a.code_ == b.code_; }

 private:
  explicit ParsingError(Code code) : code_(code) {}
  Code code_;
};

// Writes and reads context strings; static functions only. Any thread.
struct ScheduledInfoParser {
  ScheduledInfoParser() = delete;

  // What a context string holds.
  struct ContextData {
    std::int64_t userId = 0;
    ScheduledScanInfoType scanType = ScheduledScanInfoType::smartScan;
    // Empty when the context has none.
    std::string customString;

    friend bool operator==(const ContextData&, const ContextData&) = default;
  };

  // "1.0:<userId>:<scanType>", then ":<customString>" when one is given (an empty one too).
  static std::string createContextData(std::int64_t userId, const ScheduledScanInfoType& scanType,
                                       const std::optional<std::string>& customString = std::nullopt);

  // Reads a context string: at least three parts separated by ":"; the first a floating-point number
  // (its value plays no part), the second a signed decimal integer within 64 bits, both read in the C
  // locale with nothing before or after them; the third one of `ScheduledScanInfoType::all`, exactly;
  // the rest, joined again with ":", the custom string. A context that fails one of these checks logs
  // one error line through `logger`, naming the check, and throws `ParsingError::invalidFormat()`.
  static ContextData parse(std::string_view contextData, const ExceptionSafeLogger& logger);
};

}  // namespace mosaicore
