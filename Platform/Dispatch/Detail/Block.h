#pragma once

#include "Platform/Dispatch/Detail/InlineFunction.h"

namespace dispatch::detail {

// A block submitted to a queue: small callables (up to 56 bytes, which covers a `std::function` and most
// lambdas) are kept inline, so that submitting one does not allocate.
using Block = InlineFunction<void(), 56>;

}  // namespace dispatch::detail
