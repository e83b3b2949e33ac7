#pragma once

// Text helpers of the answer scripts: standard Base64 and JavaScript string literals.

#include <string>
#include <string_view>

namespace ipmwebview::detail {

// Standard Base64 (RFC 4648 alphabet, "=" padding), without line breaks.
std::string base64Encode(std::string_view bytes);

// A single-quoted JavaScript string literal whose value is `text` (UTF-8): quotes, backslashes, control
// characters, line and paragraph separators and "<" ">" (so that the text cannot close a script element)
// are escaped.
std::string javaScriptStringLiteral(std::string_view text);

}  // namespace ipmwebview::detail
