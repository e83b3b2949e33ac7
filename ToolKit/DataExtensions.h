#pragma once

// Byte buffers as text.

#include <string>

#include "Platform/Foundation/Values.h"

namespace toolkit {

// "0x" followed by two lowercase hexadecimal digits per byte, without separators ("0x01ab"); the empty
// buffer gives "0x". Any thread.
std::string hex(const foundation::Data& data);

}  // namespace toolkit
