#include "Platform/Foundation/FatalError.h"

#include "Platform/Dispatch/Detail/Fatal.h"

namespace foundation {

void fatalError(std::string_view message) { dispatch::detail::fatal(message); }

}  // namespace foundation
