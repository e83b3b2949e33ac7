#pragma once

// A syntax check of e-mail addresses: local part, "@", a domain with at least one point, and a top-level
// domain of 2 to 64 letters.

#include <memory>
#include <string_view>

#include "Platform/Foundation/Object.h"

namespace toolkit {

// Tells whether a text is, as a whole, an e-mail address of the usual form: one or more of the letters,
// digits and . _ % + - ; then "@"; then one or more letters, digits, points or hyphens; then a point and
// 2 to 64 letters (ASCII only; no blanks anywhere). Usable from any thread.
class EmailValidator : public foundation::Object {
 public:
  // The one instance, created on first use.
  static const std::shared_ptr<EmailValidator>& sharedValidator();

  // Whether the whole of `email` (UTF-8) has the form above. Long texts are answered without exhausting
  // the stack.
  bool isValid(std::string_view email) const;

  ~EmailValidator() override;

 private:
  struct Pattern;
  EmailValidator();
  std::unique_ptr<Pattern> test_;
};

}  // namespace toolkit
