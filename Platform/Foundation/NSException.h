#pragma once

#include <exception>
#include <string>
#include <vector>

#include "Platform/Foundation/Values.h"

namespace foundation {

// A platform exception: raised by platform code (or a foreign C++ exception seen as one), with a name, a
// reason, details and the call stack where it was made. It is not an `Error`; only the exception guard
// turns it into one.
class NSException : public std::exception {
 public:
  // Records the call stack of the constructing thread.
  NSException(std::string name, std::string reason, AnyDictionary userInfo = {});

  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }
  const AnyDictionary& userInfo() const { return userInfo_; }
  // One line per frame, innermost first, as `backtrace_symbols` writes them.
  const std::vector<std::string>& callStackSymbols() const { return callStackSymbols_; }

  // Throws this exception.
  [[noreturn]] void raise() const { throw *this; }

  const char* what() const noexcept override { return reason_.c_str(); }

 private:
  std::string name_;
  std::string reason_;
  AnyDictionary userInfo_;
  std::vector<std::string> callStackSymbols_;
};

}  // namespace foundation
