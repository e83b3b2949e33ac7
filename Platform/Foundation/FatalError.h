#pragma once

// Preconditions, one rule for the whole framework:
// - A programming error (a broken contract between pieces of the program: a null where the contract
//   says none, a call on the wrong thread, a state the caller should have ruled out) stops the process
//   through `fatalError` with a message that names the piece and the call. It is not reported to the
//   caller, who could do nothing sensible with it.
// - An outside failure (a file, the network, the back end, the user's input, a plug-in's bundle) is a
//   `foundation::Error` thrown to the caller, or the failure of a `Result`, which the caller handles.
// Thread rules are preconditions too: see "Platform/Dispatch/Precondition.h".
//
// Thrown values, one rule for every place that catches them. `foundation::AnyError::fromCurrentException`
// ("Platform/Foundation/Error.h") is the one bridge from a thrown value to an error; the places below
// all convert through it.
// - A framework error (`foundation::Error`) is an outside failure and stays itself.
// - A platform exception (`foundation::NSException`) becomes the error with the empty domain and code 0
//   that carries the exception's name, reason and call stack.
// - Any other `std::exception` is a foreign exception (a library reporting a fault its own way) and
//   becomes an error of `kForeignExceptionErrorDomain` with code 1 and the exception's text.
// - A thrown value that is no `std::exception` at all (nothing in the framework throws one) becomes, where
//   it is bridged, the same foreign error with the text "unknown exception".
// Which of them a place takes, and what it does with the rest:
// - A promise's callback may fail only with the promise's failure type (any framework error for
//   `AnyError`). Anything else, a platform or foreign exception included, is a programming error and
//   stops the process, naming what was thrown.
// - The exception guard (`toolkit::tryBlockCatchingExceptions`) hands a framework error on as itself and
//   bridges platform and foreign exceptions; a thrown value that is not a `std::exception` at all passes
//   through it to the caller.
// - The frame of back-end calls (`mosaicore::executeAPICall`) must not let anything out of its queue: it
//   bridges every thrown value and reports it as that error's `NSError`.
// - The authenticator's unlock promise settles with every thrown value bridged the same way, except that
//   a framework error that is not an `NSError` becomes `operationFailed` of `KOErrorDomain`.
// - Whatever escapes a block that a dispatch queue runs stops the process, naming the queue: nothing is
//   thrown across a queue's worker thread.

#include <string_view>

namespace foundation {

// Stops the process on a programming error: prints "Fatal error: " and the message to standard error and
// aborts. May be called from any thread.
[[noreturn]] void fatalError(std::string_view message);

}  // namespace foundation
