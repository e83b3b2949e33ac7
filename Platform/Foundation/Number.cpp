#include "Platform/Foundation/Number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

namespace foundation {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// -1, 0 or 1 for a strictly ordered pair.
template <class A, class B>
int threeWay(A a, B b) {
  if (std::cmp_less(a, b)) return -1;
  if (std::cmp_less(b, a)) return 1;
  return 0;
}

// Exact comparison of an integer with a double that is not NaN.
int compareSignedWithDouble(std::int64_t i, double d) {
  if (d >= kTwoTo63) return -1;
  if (d < -kTwoTo63) return 1;
  double whole = std::trunc(d);
  int byWhole = threeWay(i, static_cast<std::int64_t>(whole));
  if (byWhole != 0) return byWhole;
  double fraction = d - whole;
  return fraction > 0 ? -1 : (fraction < 0 ? 1 : 0);
}

int compareUnsignedWithDouble(std::uint64_t u, double d) {
  if (d < 0) return 1;
  if (d >= kTwoTo64) return -1;
  double whole = std::trunc(d);
  int byWhole = threeWay(u, static_cast<std::uint64_t>(whole));
  if (byWhole != 0) return byWhole;
  return d > whole ? -1 : 0;
}

template <class Int>
Int saturatingFromDouble(double d) {
  if (std::isnan(d)) return 0;
  if (d <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  // The maximum of a 64-bit type is not a double; 2^63 and 2^64 are, and are just above it.
  constexpr double limit = std::numeric_limits<Int>::digits >= 63
                               ? (std::numeric_limits<Int>::digits == 64 ? kTwoTo64 : kTwoTo63)
                               : static_cast<double>(std::numeric_limits<Int>::max());
  if (d >= limit) return std::numeric_limits<Int>::max();
  return static_cast<Int>(d);
}

}  // namespace

bool Number::boolValue() const {
  switch (kind_) {
    case Kind::boolean:
    case Kind::int64:
      return int_ != 0;
    case Kind::uint64:
      return uint_ != 0;
    case Kind::double_:
      return double_ != 0.0;
  }
  return false;
}

int Number::intValue() const {
  if (kind_ == Kind::double_) return saturatingFromDouble<int>(double_);
  return static_cast<int>(int64Value());
}

std::int64_t Number::int64Value() const {
  switch (kind_) {
    case Kind::boolean:
    case Kind::int64:
      return int_;
    case Kind::uint64:
      return static_cast<std::int64_t>(uint_);
    case Kind::double_:
      return saturatingFromDouble<std::int64_t>(double_);
  }
  return 0;
}

std::uint64_t Number::uint64Value() const {
  switch (kind_) {
    case Kind::boolean:
    case Kind::int64:
      return static_cast<std::uint64_t>(int_);
    case Kind::uint64:
      return uint_;
    case Kind::double_:
      if (double_ < 0) return static_cast<std::uint64_t>(saturatingFromDouble<std::int64_t>(double_));
      return saturatingFromDouble<std::uint64_t>(double_);
  }
  return 0;
}

double Number::doubleValue() const {
  switch (kind_) {
    case Kind::boolean:
    case Kind::int64:
      return static_cast<double>(int_);
    case Kind::uint64:
      return static_cast<double>(uint_);
    case Kind::double_:
      return double_;
  }
  return 0;
}

std::string Number::stringValue() const {
  switch (kind_) {
    case Kind::boolean:
    case Kind::int64:
      return std::to_string(int_);
    case Kind::uint64:
      return std::to_string(uint_);
    case Kind::double_:
      break;
  }
  if (std::isnan(double_)) return "nan";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, double_);
  if (error != std::errc()) return std::to_string(double_);
  return std::string(buffer, end);
}

int Number::compare(const Number& a, const Number& b) {
  const bool aDouble = a.kind_ == Kind::double_;
  const bool bDouble = b.kind_ == Kind::double_;
  if (aDouble || bDouble) {
    const bool aNaN = aDouble && std::isnan(a.double_);
    const bool bNaN = bDouble && std::isnan(b.double_);
    if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    if (aDouble && bDouble) return a.double_ < b.double_ ? -1 : (b.double_ < a.double_ ? 1 : 0);
    if (bDouble) {
      return a.kind_ == Kind::uint64 ? compareUnsignedWithDouble(a.uint_, b.double_)
                                     : compareSignedWithDouble(a.int_, b.double_);
    }
    return -(b.kind_ == Kind::uint64 ? compareUnsignedWithDouble(b.uint_, a.double_)
                                     : compareSignedWithDouble(b.int_, a.double_));
  }
  if (a.kind_ == Kind::uint64) {
    return b.kind_ == Kind::uint64 ? threeWay(a.uint_, b.uint_) : threeWay(a.uint_, b.int_);
  }
  return b.kind_ == Kind::uint64 ? threeWay(a.int_, b.uint_) : threeWay(a.int_, b.int_);
}

std::size_t Number::hash() const {
  // Hash through one canonical form per value: a signed integer when the value is one, else an unsigned
  // integer, else the double.
  switch (kind_) {
    case Kind::boolean:
    case Kind::int64:
      return std::hash<std::int64_t>{}(int_);
    case Kind::uint64:
      if (uint_ <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::hash<std::int64_t>{}(static_cast<std::int64_t>(uint_));
      }
      return std::hash<std::uint64_t>{}(uint_);
    case Kind::double_:
      break;
  }
  if (std::isnan(double_)) return 0x7ff8000000000000ULL & std::numeric_limits<std::size_t>::max();
  if (std::trunc(double_) == double_) {
    if (double_ >= -kTwoTo63 && double_ < kTwoTo63) {
      return std::hash<std::int64_t>{}(static_cast<std::int64_t>(double_));
    }
    if (double_ >= 0 && double_ < kTwoTo64) return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(double_));
  }
  return std::hash<double>{}(double_);
}

std::ostream& operator<<(std::ostream& stream, const Number& number) {
  switch (number.kind()) {
    case Number::Kind::boolean:
      return stream << "Number(" << (number.boolValue() ? "true" : "false") << ")";
    case Number::Kind::int64:
      return stream << "Number(" << number.int64Value() << ")";
    case Number::Kind::uint64:
      return stream << "Number(" << number.uint64Value() << "u)";
    case Number::Kind::double_:
      return stream << "Number(" << number.stringValue() << ")";
  }
  return stream;
}

}  // namespace foundation
