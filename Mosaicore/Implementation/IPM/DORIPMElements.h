#pragma once

#include <cstdint>

namespace mosaicore {

// The message elements of the messaging provider, by the numbers the message server gives them. Only the
// elements the framework itself asks for are named; the host uses any other number as a value of its own
// (`static_cast<DORIPMElements>(n)`), and every number is a valid key.
enum class DORIPMElements : std::int64_t {
  storeTile = 495,  // the store tile's badge
};

}  // namespace mosaicore
