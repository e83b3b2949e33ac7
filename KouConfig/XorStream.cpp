#include "KouConfig/XorStream.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Number.h"

namespace kouconfig {

namespace {

// The defaults key comes from the build (KOUCONFIG_DEFAULTS_KEY); the build checks its form, the
// compiler checks it again here.
constexpr std::string_view kKeyHex = KOUCONFIG_DEFAULTS_KEY_HEX;
static_assert(kKeyHex.size() == 2 * XorStream::kKeyLength, "the defaults key is 64 bytes, 128 hex digits");

constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::array<std::uint8_t, XorStream::kKeyLength> decodeKey() {
  std::array<std::uint8_t, XorStream::kKeyLength> key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    int high = hexDigit(kKeyHex[2 * i]);
    int low = hexDigit(kKeyHex[2 * i + 1]);
    if (high < 0 || low < 0) throw std::invalid_argument("the defaults key holds a character that is not a hex digit");
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

// Decoded at compile time, so there is nothing to initialise at run time.
constexpr std::array<std::uint8_t, XorStream::kKeyLength> kKey = decodeKey();

// The key byte of a position; unsigned arithmetic keeps a negative position (a seek gone wrong) from
// indexing outside the key.
std::uint8_t keyByte(std::int64_t position) {
  return kKey[static_cast<std::uint64_t>(position) % XorStream::kKeyLength];
}

}  // namespace

XorStream::XorStream(std::shared_ptr<foundation::InputStream> rawStream) : rawStream_(std::move(rawStream)) {
  if (!rawStream_) foundation::fatalError("XorStream needs a stream to read from");
}

void XorStream::scramble(foundation::Data& data, std::int64_t keyOffset) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] ^= keyByte(keyOffset + static_cast<std::int64_t>(i));
  }
}

std::int64_t XorStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  std::int64_t count = rawStream_->read(buffer, maxLength);
  if (count <= 0) return count;
  // A raw stream never answers more than it was asked for; should one do so, only the buffer is touched.
  std::int64_t usable = std::min<std::int64_t>(count, static_cast<std::int64_t>(maxLength));
  for (std::int64_t i = 0; i < usable; ++i) {
    buffer[i] ^= keyByte(keyOffset_ + i);
  }
  keyOffset_ += count;
  return count;
}

bool XorStream::getBuffer(std::uint8_t**, std::size_t*) { return false; }

bool XorStream::setProperty(const std::any& value, const std::string& key) {
  bool accepted = rawStream_->setProperty(value, key);
  if (accepted && key == foundation::NSStreamFileCurrentOffsetKey) {
    if (const auto* number = std::any_cast<foundation::Number>(&value)) keyOffset_ = number->int64Value();
  }
  return accepted;
}

}  // namespace kouconfig
