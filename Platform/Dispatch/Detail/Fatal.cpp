#include "Platform/Dispatch/Detail/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace dispatch::detail {

void fatal(std::string_view message) {
  std::fprintf(stderr, "Fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace dispatch::detail
