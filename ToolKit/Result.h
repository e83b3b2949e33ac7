#pragma once

// The outcome of an operation: a value on success, an error on failure.

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"

namespace toolkit {

template <class Value, class Failure>
class Result;

namespace detail {

template <class T>
struct IsResult : std::false_type {};
template <class V, class F>
struct IsResult<Result<V, F>> : std::true_type {};

// An optional `T`: `std::optional<T>` for values, the pointer itself (null for none) for objects.
template <class T>
struct OptionalOfImpl {
  using type = std::optional<T>;
};
template <class T>
struct OptionalOfImpl<std::shared_ptr<T>> {
  using type = std::shared_ptr<T>;
};
template <class T>
using OptionalOf = typename OptionalOfImpl<T>::type;

}  // namespace detail

// Either `success(value)` or `failure(error)`; a plain value type, as thread-safe as its contents.
// `Failure` is a framework error (a `foundation::Error` subclass, often `foundation::NSError` or
// `foundation::AnyError`). `Value` may equal `Failure`: the cases are told apart by a flag, never by type.
template <class Value, class Failure>
class [[nodiscard]] Result {
  static_assert(std::is_base_of_v<foundation::Error, Failure>, "a Result's failure must be a foundation::Error");
  static_assert(!std::is_reference_v<Value> && !std::is_void_v<Value>,
                "a Result holds a value type; use foundation::Unit for no value");

 public:
  using ValueType = Value;
  using FailureType = Failure;

  static Result success(Value value) { return Result(SuccessTag{}, std::move(value)); }
  static Result success() requires std::is_same_v<Value, foundation::Unit> {
    return Result(SuccessTag{}, foundation::Unit{});
  }
  static Result failure(Failure error) { return Result(FailureTag{}, std::move(error)); }

  Result(const Result& other) : isSuccess_(other.isSuccess_) {
    if (isSuccess_) {
      ::new (static_cast<void*>(std::addressof(value_))) Value(other.value_);
    } else {
      ::new (static_cast<void*>(std::addressof(error_))) Failure(other.error_);
    }
  }
  // Moves are noexcept when the held types' are.
  // NOLINTBEGIN(performance-noexcept-move-constructor)
  Result(Result&& other) noexcept(
      std::is_nothrow_move_constructible_v<Value>&& std::is_nothrow_move_constructible_v<Failure>)
      : isSuccess_(other.isSuccess_) {
    if (isSuccess_) {
      ::new (static_cast<void*>(std::addressof(value_))) Value(std::move(other.value_));
    } else {
      ::new (static_cast<void*>(std::addressof(error_))) Failure(std::move(other.error_));
    }
  }
  Result& operator=(const Result& other) {
    if (this != &other) {
      if (isSuccess_ && other.isSuccess_) {
        value_ = other.value_;
      } else if (!isSuccess_ && !other.isSuccess_) {
        error_ = other.error_;
      } else {
        replaceWith(Result(other));
      }
    }
    return *this;
  }
  Result& operator=(Result&& other) noexcept(
      std::is_nothrow_move_constructible_v<Value>&& std::is_nothrow_move_constructible_v<Failure>&&
          std::is_nothrow_move_assignable_v<Value>&& std::is_nothrow_move_assignable_v<Failure>) {
    if (this != &other) {
      if (isSuccess_ && other.isSuccess_) {
        value_ = std::move(other.value_);
      } else if (!isSuccess_ && !other.isSuccess_) {
        error_ = std::move(other.error_);
      } else {
        replaceWith(std::move(other));
      }
    }
    return *this;
  }
  // NOLINTEND(performance-noexcept-move-constructor)
  ~Result() { destroy(); }

  // The success value, or null for a failure.
  const Value* ifSuccess() const noexcept { return isSuccess_ ? std::addressof(value_) : nullptr; }
  Value* ifSuccess() noexcept { return isSuccess_ ? std::addressof(value_) : nullptr; }
  // The error, or null for a success.
  const Failure* ifFailure() const noexcept { return isSuccess_ ? nullptr : std::addressof(error_); }
  Failure* ifFailure() noexcept { return isSuccess_ ? nullptr : std::addressof(error_); }

  bool isSuccess() const noexcept { return isSuccess_; }
  bool isFailure() const noexcept { return !isSuccess_; }
  // A copy of the success value, or none for a failure (for an object value: null).
  detail::OptionalOf<Value> value() const {
    if (isSuccess_) return detail::OptionalOf<Value>(value_);
    return {};
  }
  // A copy of the error, or none for a success.
  std::optional<Failure> error() const {
    if (isSuccess_) return std::nullopt;
    return error_;
  }

  // The same outcome with the failure held as any error (the same error, copied), for code that handles
  // errors of every type alike.
  Result<Value, foundation::AnyError> convertToError() const& requires std::is_base_of_v<foundation::NSError, Failure> {
    if (isSuccess_) return Result<Value, foundation::AnyError>::success(value_);
    return Result<Value, foundation::AnyError>::failure(foundation::AnyError(error_));
  }
  Result<Value, foundation::AnyError> convertToError() && requires std::is_base_of_v<foundation::NSError, Failure> {
    if (isSuccess_) return Result<Value, foundation::AnyError>::success(std::move(value_));
    return Result<Value, foundation::AnyError>::failure(foundation::AnyError(error_));
  }

  // The success value; a failure is thrown.
  const Value& get() const& {
    if (const Failure* error = ifFailure()) throw *error;
    return *ifSuccess();
  }
  Value get() && {
    if (Failure* error = ifFailure()) throw std::move(*error);
    return std::move(*ifSuccess());
  }

  // The value transformed by `f` (taking the value, returning the new value); a failure passes on.
  template <class Fn>
  auto map(Fn&& f) const& -> Result<std::invoke_result_t<Fn, const Value&>, Failure> {
    using Mapped = Result<std::invoke_result_t<Fn, const Value&>, Failure>;
    if (const Value* value = ifSuccess()) return Mapped::success(std::invoke(std::forward<Fn>(f), *value));
    return Mapped::failure(*ifFailure());
  }
  template <class Fn>
  auto map(Fn&& f) && -> Result<std::invoke_result_t<Fn, Value&&>, Failure> {
    using Mapped = Result<std::invoke_result_t<Fn, Value&&>, Failure>;
    if (Value* value = ifSuccess()) return Mapped::success(std::invoke(std::forward<Fn>(f), std::move(*value)));
    return Mapped::failure(std::move(*ifFailure()));
  }

  // The error transformed by `f` (taking the error, returning the new error); a success passes on.
  template <class Fn>
  auto mapError(Fn&& f) const& -> Result<Value, std::invoke_result_t<Fn, const Failure&>> {
    using Mapped = Result<Value, std::invoke_result_t<Fn, const Failure&>>;
    if (const Failure* error = ifFailure()) return Mapped::failure(std::invoke(std::forward<Fn>(f), *error));
    return Mapped::success(*ifSuccess());
  }
  template <class Fn>
  auto mapError(Fn&& f) && -> Result<Value, std::invoke_result_t<Fn, Failure&&>> {
    using Mapped = Result<Value, std::invoke_result_t<Fn, Failure&&>>;
    if (Failure* error = ifFailure()) return Mapped::failure(std::invoke(std::forward<Fn>(f), std::move(*error)));
    return Mapped::success(std::move(*ifSuccess()));
  }

  // The outcome `f` makes of the value (`f` returns a `Result` with the same failure); a failure passes on.
  template <class Fn>
  auto flatMap(Fn&& f) const& -> std::invoke_result_t<Fn, const Value&> {
    using Mapped = std::invoke_result_t<Fn, const Value&>;
    static_assert(detail::IsResult<Mapped>::value && std::is_same_v<typename Mapped::FailureType, Failure>,
                  "flatMap's function returns a Result with the same failure type");
    if (const Value* value = ifSuccess()) return std::invoke(std::forward<Fn>(f), *value);
    return Mapped::failure(*ifFailure());
  }

  // The outcome `f` makes of the error (`f` returns a `Result` with the same value); a success passes on.
  template <class Fn>
  auto flatMapError(Fn&& f) const& -> std::invoke_result_t<Fn, const Failure&> {
    using Mapped = std::invoke_result_t<Fn, const Failure&>;
    static_assert(detail::IsResult<Mapped>::value && std::is_same_v<typename Mapped::ValueType, Value>,
                  "flatMapError's function returns a Result with the same value type");
    if (const Failure* error = ifFailure()) return std::invoke(std::forward<Fn>(f), *error);
    return Mapped::success(*ifSuccess());
  }

  // Equal when both are successes with equal values or both failures with equal errors (only where both
  // types have `==`).
  friend bool operator==(
      const Result& a, const Result& b) requires std::equality_comparable<Value> && std::equality_comparable<Failure> {
    if (a.isSuccess_ != b.isSuccess_) return false;
    return a.isSuccess_ ? bool(a.value_ == b.value_) : bool(a.error_ == b.error_);
  }

 private:
  struct SuccessTag {};
  struct FailureTag {};
  Result(SuccessTag, Value&& value) : isSuccess_(true), value_(std::move(value)) {}
  Result(FailureTag, Failure&& error) : isSuccess_(false), error_(std::move(error)) {}

  void destroy() noexcept {
    if (isSuccess_) {
      value_.~Value();
    } else {
      error_.~Failure();
    }
  }
  // Switches case. The old payload is gone before the new one is built, so a move that throws could leave
  // no payload at all: being `noexcept`, it ends the process instead.
  void replaceWith(Result&& other) noexcept {
    destroy();
    ::new (static_cast<void*>(this)) Result(std::move(other));
  }

  bool isSuccess_;
  union {
    Value value_;
    Failure error_;
  };
};

}  // namespace toolkit
