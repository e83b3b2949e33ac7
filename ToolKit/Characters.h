#pragma once

// The user-perceived characters (extended grapheme clusters) of UTF-8 text, as ICU segments them: "é"
// written as e and a combining accent, a flag or a family emoji each count as one character. Bytes that
// are not valid UTF-8 count as one character each. Any thread.

#include <cstddef>
#include <string_view>
#include <vector>

namespace toolkit {

// The byte offsets at which the characters of `text` begin, followed by `text.size()`: one more entry
// than `text` has characters ({0} for the empty text).
std::vector<std::size_t> characterBoundaries(std::string_view text);

// The number of characters of `text`.
std::size_t characterCount(std::string_view text);

}  // namespace toolkit
