#pragma once

#include <string_view>

namespace dispatch::detail {

// Prints "Fatal error: <message>" to standard error and stops the process. The one implementation behind
// `foundation::fatalError` and the dispatch runtime's own fatal errors. May be called from any thread.
[[noreturn]] void fatal(std::string_view message);

}  // namespace dispatch::detail
