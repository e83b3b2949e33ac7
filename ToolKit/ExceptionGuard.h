#pragma once

// The exception guard: runs a block and hands whatever it fails with, a thrown framework error or a
// platform exception turned into an error, to one catch handler. Logging, the process runner and code that
// calls into the back end or the platform use it so that such a failure never unwinds into the caller.

#include <memory>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"

namespace toolkit {

namespace detail {

// A non-owning reference to a callable, for callbacks that are only used during the call that takes them.
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  // Callables convert implicitly; the constraint keeps copies and moves of a FunctionRef to its own
  // constructors.
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
      // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
      FunctionRef(F&& f)
  noexcept
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        invoke_([](void* object, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return invoke_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*invoke_)(void*, Args...);
};

}  // namespace detail

// User-info keys of the error made from a platform exception.
inline constexpr const char* kExceptionNameKey = foundation::kExceptionNameKey;
inline constexpr const char* kExceptionReasonKey = foundation::kExceptionReasonKey;
inline constexpr const char* kExceptionCallStackSymbolsKey = foundation::kExceptionCallStackSymbolsKey;

// Catches platform exceptions: a `foundation::NSException`, and any other `std::exception` that is not a
// framework error (a foreign exception). Stateless; usable from any thread.
class PlatformExceptionCatcher : public foundation::Object {
 public:
  // Runs `block`. Answers true when it returned normally, false when it raised a platform or foreign
  // exception; then `error`, when not null, receives the exception bridged by
  // `foundation::AnyError::fromCurrentException`: for a platform exception an error with the empty domain,
  // code 0 and the exception's name, reason and call-stack symbols in its user info (a value the exception
  // lacks is left out); for a foreign one an error of `foundation::kForeignExceptionErrorDomain`, code 1.
  // Framework errors and thrown values that are not `std::exception`s propagate.
  static bool execute(detail::FunctionRef<void()> block, foundation::NSError* error = nullptr);
};

// Runs `block` on the calling thread. A framework error it throws goes to `catch_` at once, still inside
// the guarded scope; a platform exception raised by the block, or by `catch_` while it handles that error,
// is turned into an error (see `PlatformExceptionCatcher`) and handed to `catch_`, which may therefore run
// twice (see "Platform/Foundation/FatalError.h" for which thrown value becomes which error). `catch_` is
// not called when the block succeeds. Neither callback is kept. May be called from any thread.
void tryBlockCatchingExceptions(detail::FunctionRef<void()> block,
                                detail::FunctionRef<void(const foundation::Error&)> catch_);

}  // namespace toolkit
