#pragma once

// Preconditions, one rule for the whole framework:
// - A programming error (a broken contract between pieces of the program: a null where the contract
//   says none, a call on the wrong thread, a state the caller should have ruled out) stops the process
//   through `fatalError` with a message that names the piece and the call. It is not reported to the
//   caller, who could do nothing sensible with it.
// - An outside failure (a file, the network, the back end, the user's input, a plug-in's bundle) is a
//   `foundation::Error` thrown to the caller, or the failure of a `Result`, which the caller handles.
// Thread rules are preconditions too: see "Platform/Dispatch/Precondition.h".

#include <string_view>

namespace foundation {

// Stops the process on a programming error: prints "Fatal error: " and the message to standard error and
// aborts. May be called from any thread.
[[noreturn]] void fatalError(std::string_view message);

}  // namespace foundation
