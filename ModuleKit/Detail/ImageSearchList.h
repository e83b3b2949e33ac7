#pragma once

namespace modulekit::detail {

// Empties the image search list, so that a test can watch one start-up fill it.
void resetImageSearchList();

}  // namespace modulekit::detail
