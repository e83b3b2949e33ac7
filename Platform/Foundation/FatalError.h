#pragma once

#include <string_view>

namespace foundation {

// Stops the process on a programming error: prints "Fatal error: " and the message to standard error and
// aborts. May be called from any thread.
[[noreturn]] void fatalError(std::string_view message);

}  // namespace foundation
