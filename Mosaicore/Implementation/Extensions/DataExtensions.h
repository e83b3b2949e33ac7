#pragma once

// Digests of byte buffers, as bytes and as uppercase hexadecimal text.

#include <string>

#include "Platform/Foundation/Values.h"

namespace mosaicore {

// The 20-byte SHA-1 digest of `data`. Any thread.
foundation::Data digestSHA1(const foundation::Data& data);
// `digestSHA1(data)` as 40 uppercase hexadecimal characters. Any thread.
std::string sha1(const foundation::Data& data);
// The 32-byte SHA-256 digest of `data`. Any thread.
foundation::Data digestSHA256(const foundation::Data& data);
// `digestSHA256(data)` as 64 uppercase hexadecimal characters. Any thread.
std::string sha256(const foundation::Data& data);

// `bytes` as uppercase hexadecimal text, two digits per byte, without separators. Any thread.
std::string uppercaseHexString(const foundation::Data& bytes);

}  // namespace mosaicore
