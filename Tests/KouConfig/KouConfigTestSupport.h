#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Foundation/Values.h"

namespace kouconfigtest {

// The defaults key as the build sets it (KOUCONFIG_DEFAULTS_KEY), decoded here on its own: a reader that
// unscrambles with any other key must fail the tests, so they never scramble with the reader's code.
inline foundation::Data buildKey() {
  const std::string hex = KOUCONFIG_TEST_DEFAULTS_KEY_HEX;
  foundation::Data key;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    key.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return key;
}

// `data` scrambled as the writer of a defaults file scrambles it, as if it stood at file position
// `offset`: the byte at position p is XORed with key[p mod 64].
inline foundation::Data scrambled(foundation::Data data, std::size_t offset = 0) {
  static const foundation::Data key = buildKey();
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= key[(offset + i) % key.size()];
  return data;
}

// `text` scrambled as a defaults file is, ready to be written.
inline std::string scrambledText(const std::string& text) {
  foundation::Data bytes = scrambled(foundation::Data(text.begin(), text.end()));
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace kouconfigtest
