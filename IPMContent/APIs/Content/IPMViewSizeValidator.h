#pragma once

// Checks that content rendered for a message fits the space offered to it, axis by axis: the messaging
// provider applies them to the content it delivers and the message views to the pages they load.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "Platform/AppKit/Geometry.h"
#include "Platform/Foundation/Object.h"

namespace ipmcontent {

// Whether a rendered size is acceptable, and a short text of what is. Threads as the implementation says.
class IPMViewSizeValidator : public virtual foundation::Object {
 public:
  virtual bool isAcceptable(appkit::Size size) const = 0;
  virtual std::string info() const = 0;
};

// The axes a validator checks; an axis that is not in the set is accepted whatever its value. Written as
// a list (`{IPMViewSizeValidatorOptions::width, IPMViewSizeValidatorOptions::height}`), the union of its
// elements. Plain value.
struct IPMViewSizeValidatorOptions {
  std::int64_t rawValue = 0;

  static const IPMViewSizeValidatorOptions height;
  static const IPMViewSizeValidatorOptions width;

  constexpr IPMViewSizeValidatorOptions() = default;
  constexpr explicit IPMViewSizeValidatorOptions(std::int64_t rawValue) : rawValue(rawValue) {}
  constexpr IPMViewSizeValidatorOptions(std::initializer_list<IPMViewSizeValidatorOptions> elements) {
    for (const auto element : elements) rawValue |= element.rawValue;
  }

  constexpr bool contains(IPMViewSizeValidatorOptions other) const {
    return (rawValue & other.rawValue) == other.rawValue;
  }
  constexpr bool isEmpty() const { return rawValue == 0; }

  friend constexpr IPMViewSizeValidatorOptions operator|(IPMViewSizeValidatorOptions a, IPMViewSizeValidatorOptions b) {
    return IPMViewSizeValidatorOptions(a.rawValue | b.rawValue);
  }
  friend constexpr IPMViewSizeValidatorOptions operator&(IPMViewSizeValidatorOptions a, IPMViewSizeValidatorOptions b) {
    return IPMViewSizeValidatorOptions(a.rawValue & b.rawValue);
  }
  friend constexpr bool operator==(IPMViewSizeValidatorOptions, IPMViewSizeValidatorOptions) = default;
};

inline constexpr IPMViewSizeValidatorOptions IPMViewSizeValidatorOptions::height{1};
inline constexpr IPMViewSizeValidatorOptions IPMViewSizeValidatorOptions::width{2};

// Accepts every size; its info is "any". Immutable; any thread.
class IPMViewAnySizeValidator final : public IPMViewSizeValidator {
 public:
  IPMViewAnySizeValidator() = default;
  bool isAcceptable(appkit::Size size) const override;
  std::string info() const override;
};

// Accepts a size whose checked axes equal the expected size exactly; info "W:300.0|H:250.0", an unchecked
// axis written "any". Immutable; any thread.
class IPMViewExactSizeValidator final : public IPMViewSizeValidator {
 public:
  IPMViewExactSizeValidator(appkit::Size expectedSize, IPMViewSizeValidatorOptions options)
      : expectedSize(expectedSize), options(options) {}

  bool isAcceptable(appkit::Size size) const override;
  std::string info() const override;

  const appkit::Size expectedSize;
  const IPMViewSizeValidatorOptions options;
};

// Accepts a size whose checked axes lie within the inclusive bounds (a not-a-number value never does);
// info "W:100.0-400.0|H:any". Immutable; any thread.
class IPMViewRangeSizeValidator final : public IPMViewSizeValidator {
 public:
  IPMViewRangeSizeValidator(appkit::Size minimum, appkit::Size maximum, IPMViewSizeValidatorOptions options)
      : minimumSize(minimum), maximumSize(maximum), options(options) {}

  bool isAcceptable(appkit::Size size) const override;
  std::string info() const override;

  const appkit::Size minimumSize;
  const appkit::Size maximumSize;
  const IPMViewSizeValidatorOptions options;
};

}  // namespace ipmcontent
