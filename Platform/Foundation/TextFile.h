#pragma once

// Text files: reading a file as text with its encoding detected, and trimming the white space around a
// text.

#include <string>
#include <string_view>

namespace foundation {

// Domain of text-encoding errors.
inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
// Code of a file whose bytes are in no encoding the reader knows.
inline constexpr int NSFileReadUnknownStringEncodingError = 264;

// The contents of the file at `path` as UTF-8 text. The encoding is detected: a UTF-8, UTF-16 or UTF-32
// byte-order mark names it (the mark is not part of the text); without a mark the bytes must be UTF-8.
// Throws `NSError`: of `NSPOSIXErrorDomain` when the file cannot be read, of `NSCocoaErrorDomain` with
// `NSFileReadUnknownStringEncodingError` when its bytes are not text in the detected encoding. May be
// called from any thread.
std::string readTextFile(const std::string& path);

// The text of `bytes` decoded as `readTextFile` decodes a file; throws like it.
std::string decodeText(std::string_view bytes, const std::string& pathForErrors = {});

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUTF8(std::string_view text);

// `text` without the Unicode white space and newlines at both ends. Malformed UTF-8 is left as it is.
std::string trimmingWhitespacesAndNewlines(std::string_view text);

}  // namespace foundation
