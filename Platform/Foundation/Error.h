#pragma once

// Errors: `Error` is the root of every error the framework throws or delivers; `NSError` is the
// domain-and-code error that crosses into the back end and the platform; `AnyError` holds any error by
// value.

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Platform/Foundation/Values.h"

namespace foundation {

class NSError;

// Root of the framework's errors. Thrown by value, caught as `const Error&`.
class Error : public std::exception {
 public:
  Error() = default;
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;
  ~Error() override = default;

  // This error as a domain-and-code error. The default bridges to the domain "Mosaicore.Error" and code 1
  // with the description in the user info; error types with codes of their own override it.
  virtual NSError nsError() const;
  // A copy of the dynamic type, for type-erased holders.
  virtual std::unique_ptr<Error> clone() const = 0;
  // A human-readable description (also `what()`).
  virtual std::string description() const;
  const char* what() const noexcept override;

 private:
  // `what()` may be called on one error from several threads at once (an error shared by the handlers of
  // one result); the text it returns stays valid as long as the description does not change. A copy
  // starts with an empty cache.
  struct WhatCache {
    WhatCache() = default;
    WhatCache(const WhatCache&) {}
    WhatCache& operator=(const WhatCache&) { return *this; }
    std::mutex mutex;
    std::string text;
  };
  mutable WhatCache whatCache_;
};

// Implements `clone()` for a final error type: `class MyError : public ErrorBase<MyError> {...}` or, for
// a type that derives another error, `ErrorBase<MyError, NSError>`.
template <class Derived, class Base = Error>
class ErrorBase : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Error> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

// User-info key of the human-readable description of an `NSError`.
inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
// User-info key of the error that caused an `NSError` (stored as `AnyError`).
inline constexpr const char* NSUnderlyingErrorKey = "NSUnderlyingError";

// An error identified by a domain and a code, with a dictionary of details.
class NSError : public Error {
 public:
  NSError() = default;
  NSError(std::string domain, std::int64_t code, AnyDictionary userInfo = {})
      : domain(std::move(domain)), code(code), userInfo(std::move(userInfo)) {}

  std::string domain;
  std::int64_t code = 0;
  AnyDictionary userInfo;

  // The text under `NSLocalizedDescriptionKey`, or a text made of the domain and the code.
  std::string localizedDescription() const;

  NSError nsError() const override { return *this; }
  std::unique_ptr<Error> clone() const override { return std::make_unique<NSError>(*this); }
  std::string description() const override;

  // Same domain and code (the user info is not compared).
  friend bool operator==(const NSError& a, const NSError& b) { return a.domain == b.domain && a.code == b.code; }
};

// Domain of errors bridged from C++ exceptions that are neither framework errors nor platform exceptions
// (see `AnyError::fromCurrentException`); their code is always 1.
inline constexpr const char* kForeignExceptionErrorDomain = "Mosaicore.ForeignException";
// User-info key, in an error bridged from a foreign exception, of the exception's type name.
inline constexpr const char* kExceptionTypeKey = "ExceptionType";
// User-info keys of the error made from a platform exception (`NSException`): its name, its reason and
// its call-stack symbols (a list of strings).
inline constexpr const char* kExceptionNameKey = "ExceptionName";
inline constexpr const char* kExceptionReasonKey = "ExceptionReason";
inline constexpr const char* kExceptionCallStackSymbolsKey = "ExceptionCallStackSymbols";

// Any error, held by value. Copyable; never empty once constructed from an error.
class AnyError : public ErrorBase<AnyError> {
 public:
  AnyError() = default;
  AnyError(const Error& error);  // NOLINT(google-explicit-constructor): any error converts implicitly
  AnyError(const AnyError& other);
  AnyError& operator=(const AnyError& other);
  AnyError(AnyError&&) noexcept = default;
  AnyError& operator=(AnyError&&) noexcept = default;

  // The one bridge from a thrown value to an error, for the value a `catch` block is handling (the rule
  // of which value stops the process instead, and where, is in "Platform/Foundation/FatalError.h"):
  // - a framework error: itself;
  // - a platform exception (`NSException`): an `NSError` with the empty domain, code 0 and the exception's
  //   name, reason and call-stack symbols under `kExceptionNameKey`, `kExceptionReasonKey` and
  //   `kExceptionCallStackSymbolsKey`, a key whose value the exception lacks left out;
  // - any other `std::exception` (a foreign exception): an `NSError` of `kForeignExceptionErrorDomain`,
  //   code 1, its `what()` as the localised description and its type under `kExceptionTypeKey`;
  // - anything else: the same foreign error with the description "unknown exception" and no type.
  // Call it only inside a `catch` block. May be called from any thread.
  static AnyError fromCurrentException();

  // The held error (this `AnyError` itself when empty).
  const Error& error() const;
  bool empty() const { return !error_; }
  // The held error as `T`, or null when it is of another type.
  template <class T>
  const T* as() const {
    return dynamic_cast<const T*>(error_.get());
  }

  NSError nsError() const override;
  std::string description() const override;

 private:
  std::shared_ptr<const Error> error_;
};

// The system's description of the error number `code` (an `errno` value), as `strerror` gives it. Any
// thread: the text is the caller's own.
std::string systemErrorDescription(int code);

}  // namespace foundation
