#include "ToolKit/EmailValidator.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "Platform/Foundation/FatalError.h"

namespace toolkit {

namespace {

// The whole text must match: `matches()` anchors at both ends.
constexpr const char* kEmailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}";

}  // namespace

// The compiled pattern. A compiled pattern may be shared between threads; each check makes a matcher of
// its own. The engine keeps its backtracking state on the heap, so long input cannot overflow the stack;
// should a text ever exceed the engine's backtracking limit, it is answered as not valid.
struct EmailValidator::Pattern {
  std::unique_ptr<icu::RegexPattern> compiled;
};

EmailValidator::EmailValidator() : test_(std::make_unique<Pattern>()) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  test_->compiled.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kEmailPattern), 0, parseError, status));
  if (U_FAILURE(status) || !test_->compiled) {
    foundation::fatalError(std::string("EmailValidator: the address pattern does not compile: ") + u_errorName(status));
  }
}

EmailValidator::~EmailValidator() = default;

const std::shared_ptr<EmailValidator>& EmailValidator::sharedValidator() {
  static const std::shared_ptr<EmailValidator> instance(new EmailValidator());
  return instance;
}

bool EmailValidator::isValid(std::string_view email) const {
  if (email.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  // Invalid UTF-8 becomes U+FFFD, which the pattern never accepts.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(email.data(), static_cast<std::int32_t>(email.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(test_->compiled->matcher(text, status));
  if (U_FAILURE(status) || !matcher) return false;
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

}  // namespace toolkit
