#pragma once

// Localised templates filled with texts: "%@" takes the next argument, "%1$@" names one by position
// ("%2$@, %1$@" swaps two), "%%" is a percent sign. A template comes from a string table a translator
// wrote, so every argument must be used exactly as the template says: any other conversion, a position
// without an argument, an argument no position uses and a mix of the two forms are errors, never a
// guess. Any thread.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace mosaicore {

// A template that does not fit its arguments.
class PositionalFormatError : public foundation::ErrorBase<PositionalFormatError> {
 public:
  explicit PositionalFormatError(std::string message) : message_(std::move(message)) {}
  std::string description() const override { return message_; }

 private:
  std::string message_;
};

// `format` with its conversions replaced by `arguments`; throws `PositionalFormatError` when they do
// not fit (see above). One argument may be used by several positions.
std::string formatPositional(std::string_view format, const std::vector<std::string>& arguments);

}  // namespace mosaicore
