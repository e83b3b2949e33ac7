#pragma once

// Checks that text arriving in pieces (a character may be split between two pieces) is UTF-8: no
// overlong forms, no surrogates, nothing past U+10FFFF, no character left unfinished. Private to the
// process executor, which checks what a program writes as it reads it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace toolkit::detail {

class UTF8Check {
 public:
  // The vector check when the processor has it, else the byte-by-byte one.
  UTF8Check();
  // `vectors` false: byte by byte, whatever the processor (both answer alike).
  explicit UTF8Check(bool vectors);

  void add(const std::uint8_t* bytes, std::size_t size);
  // After the last piece: true when everything was UTF-8, with no character left unfinished.
  bool finish();

  // True when this processor has what the vector check needs.
  static bool vectorsAvailable();

 private:
  // Byte by byte: whole characters, with the start of one cut off by a piece's end carried over.
  void addBytes(const std::uint8_t* bytes, std::size_t size);
  std::size_t checkWhole(const std::uint8_t* bytes, std::size_t size);
  // Sixteen bytes at a time: each byte is classified by a table look-up on its pair with the byte before
  // it, and the third and fourth bytes of long characters by the bytes two and three before. A block
  // cut off by a piece's end waits in `pending_`.
  void addBlocks(const std::uint8_t* bytes, std::size_t size);
  void checkBlock(const std::uint8_t* block);

  bool vectors_;
  bool valid_ = true;
  // Byte by byte: the start of a character cut off by a piece's end.
  std::array<std::uint8_t, 4> carry_{};
  std::size_t carried_ = 0;
  // In blocks: the block before (its last three bytes matter), the errors seen so far (any bit), and the
  // start of a block cut off by a piece's end.
  alignas(16) std::array<std::uint8_t, 16> previous_{};
  alignas(16) std::array<std::uint8_t, 16> errors_{};
  std::array<std::uint8_t, 16> pending_{};
  std::size_t pendingSize_ = 0;
};

}  // namespace toolkit::detail
