/*
 * Makes 128-bit identifiers from the kernel's random source and converts them to and from their
 * hyphenated text. Construction fills all 16 bytes first and then overwrites the version and
 * variant bits. Parsing and printing walk the bytes in the same order, so a parsed text prints
 * back in upper case.
 */
#include "Platform/Foundation/UUID.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace foundation {

namespace {

void fillRandom(std::uint8_t* bytes, std::size_t count) {
  std::size_t filled = 0;
  while (filled < count) {
    ssize_t got = getrandom(bytes + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // `getrandom` may deliver fewer bytes than asked, so the next round continues behind them.
    filled += static_cast<std::size_t>(got);
  }
  if (filled < count) {
    // No kernel source (very old kernels): the library's device still gives unpredictable bytes.
    std::random_device device;
    for (; filled < count; ++filled) bytes[filled] = static_cast<std::uint8_t>(device());
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

UUID::UUID() {
  fillRandom(bytes_.data(), bytes_.size());
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);
  // Six random bits stay under the variant bits 10: 0xFF becomes 0xBF.
  bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);
}

std::optional<UUID> UUID::uuidString(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int high = hexValue(text[i]);
    // `i + 1` stays in bounds: every group has an even length, so the last pair starts at 34.
    int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  return UUID(bytes);
}

std::string UUID::uuidString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes_[i] >> 4];
    text += kDigits[bytes_[i] & 0xF];
  }
  return text;
}

}  // namespace foundation
