#include "ToolKit/Detail/UTF8Check.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define MOSAICORE_UTF8_VECTORS 1
#endif

namespace toolkit::detail {

namespace {

std::size_t sequenceLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

UTF8Check::UTF8Check() : UTF8Check(vectorsAvailable()) {}

UTF8Check::UTF8Check(bool vectors) : vectors_(vectors && vectorsAvailable()) {}

bool UTF8Check::vectorsAvailable() {
#if defined(MOSAICORE_UTF8_VECTORS)
  static const bool available = __builtin_cpu_supports("ssse3");
  return available;
#else
  return false;
#endif
}

void UTF8Check::add(const std::uint8_t* bytes, std::size_t size) {
  if (vectors_) {
    addBlocks(bytes, size);
  } else {
    addBytes(bytes, size);
  }
}

bool UTF8Check::finish() {
  if (!vectors_) return valid_ && carried_ == 0;
  // The rest, followed by ASCII: a character left unfinished at the end then lacks a byte. With no
  // rest, one block of ASCII shows whether the last block ended inside a character.
  std::memset(pending_.data() + pendingSize_, 0, pending_.size() - pendingSize_);
  pendingSize_ = 0;
  checkBlock(pending_.data());
  std::uint8_t any = 0;
  for (std::uint8_t error : errors_) any |= error;
  return any == 0;
}

// ----- Byte by byte

void UTF8Check::addBytes(const std::uint8_t* bytes, std::size_t size) {
  if (!valid_) return;
  if (carried_ > 0) {
    std::size_t length = sequenceLength(carry_[0]);
    while (carried_ < length && size > 0) {
      carry_[carried_++] = *bytes++;
      --size;
    }
    if (carried_ < length) return;
    if (checkWhole(carry_.data(), carried_) != carried_) valid_ = false;
    carried_ = 0;
    if (!valid_) return;
  }
  std::size_t whole = checkWhole(bytes, size);
  if (!valid_) return;
  carried_ = size - whole;  // at most three bytes: the start of a character cut off by the piece's end
  std::memcpy(carry_.data(), bytes + whole, carried_);
}

// Checks the whole characters of `bytes` and answers how many bytes they take; stops before a character
// that `size` cuts off, or, clearing `valid_`, at one that is not UTF-8. Runs of ASCII are passed over
// eight bytes at a time.
std::size_t UTF8Check::checkWhole(const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      std::uint64_t high = word & 0x8080808080808080ull;
      if (high == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(high)) / 8;  // to the first byte that is not ASCII
    }
    std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = sequenceLength(lead);
    if (length == 0) {
      valid_ = false;
      return i;
    }
    if (i + length > size) return i;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    bool good = bytes[i + 1] >= low && bytes[i + 1] <= high;
    for (std::size_t k = 2; k < length; ++k) good = good && (bytes[i + k] & 0xC0) == 0x80;
    if (!good) {
      valid_ = false;
      return i;
    }
    i += length;
  }
  return i;
}

// ----- In blocks

void UTF8Check::addBlocks(const std::uint8_t* bytes, std::size_t size) {
  if (pendingSize_ > 0) {
    std::size_t taken = std::min(size, pending_.size() - pendingSize_);
    std::memcpy(pending_.data() + pendingSize_, bytes, taken);
    pendingSize_ += taken;
    bytes += taken;
    size -= taken;
    if (pendingSize_ < pending_.size()) return;
    checkBlock(pending_.data());
    pendingSize_ = 0;
  }
  for (; size >= 16; bytes += 16, size -= 16) checkBlock(bytes);
  std::memcpy(pending_.data(), bytes, size);
  pendingSize_ = size;
}

#if defined(MOSAICORE_UTF8_VECTORS)

namespace {

// What a pair of bytes (the one before, then this one) may be wrong by: each bit is one kind of error,
// and a pair is wrong by a kind when the first byte's high half, its low half and the second byte's high
// half all have that bit.
constexpr std::uint8_t kTooShort = 1 << 0;          // a lead byte followed by no continuation byte
constexpr std::uint8_t kTooLong = 1 << 1;           // ASCII followed by a continuation byte
constexpr std::uint8_t kOverlong3 = 1 << 2;         // E0 followed by 80-9F
constexpr std::uint8_t kTooLarge = 1 << 3;          // F4 followed by 90-BF, or F5-FF followed by 90-BF
constexpr std::uint8_t kSurrogate = 1 << 4;         // ED followed by A0-BF
constexpr std::uint8_t kOverlong2 = 1 << 5;         // C0 or C1 followed by a continuation byte
constexpr std::uint8_t kTooLarge1000 = 1 << 6;      // F5-FF followed by 80-8F
constexpr std::uint8_t kOverlong4 = 1 << 6;         // F0 followed by 80-8F
constexpr std::uint8_t kTwoContinuations = 1 << 7;  // right only as a third or fourth byte
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

constexpr std::uint8_t kFirstHigh[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,  // 0_______: ASCII
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,                                   // 10______
    kTooShort | kOverlong2,                              // 1100____
    kTooShort,                                           // 1101____
    kTooShort | kOverlong3 | kSurrogate,                 // 1110____
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,  // 1111____
};
constexpr std::uint8_t kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // ____0000
    kCarry | kOverlong2,                            // ____0001
    kCarry,
    kCarry,
    kCarry | kTooLarge,  // ____0100
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,  // ____1101
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};
constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,                                                                            // ASCII
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,  // 1000____
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,                   // 1001____
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,                   // 1010____
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,                   // 1011____
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,  // 11______
};

// The vector loads and stores take the addresses of bytes as vectors.
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
__attribute__((target("ssse3"))) inline __m128i lookup(const std::uint8_t (&table)[16], __m128i nibbles) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)), nibbles);
}

__attribute__((target("ssse3"))) void checkVector(const std::uint8_t* block, std::uint8_t* previousBytes,
                                                  std::uint8_t* errorBytes) {
  const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i previous = _mm_load_si128(reinterpret_cast<const __m128i*>(previousBytes));
  const __m128i lowHalf = _mm_set1_epi8(0x0F);
  // Each byte beside the one, two and three bytes before it.
  const __m128i before1 = _mm_alignr_epi8(input, previous, 15);
  const __m128i before2 = _mm_alignr_epi8(input, previous, 14);
  const __m128i before3 = _mm_alignr_epi8(input, previous, 13);
  const __m128i pairs = _mm_and_si128(
      _mm_and_si128(lookup(kFirstHigh, _mm_and_si128(_mm_srli_epi16(before1, 4), lowHalf)),
                    lookup(kFirstLow, _mm_and_si128(before1, lowHalf))),
      lookup(kSecondHigh, _mm_and_si128(_mm_srli_epi16(input, 4), lowHalf)));
  // A third byte (two after E0-FF) or a fourth (three after F0-FF) must be a continuation after one:
  // there, and only there, two continuations in a row are right.
  const __m128i third = _mm_subs_epu8(before2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m128i fourth = _mm_subs_epu8(before3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m128i mustContinue = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i errors = _mm_load_si128(reinterpret_cast<const __m128i*>(errorBytes));
  _mm_store_si128(reinterpret_cast<__m128i*>(errorBytes), _mm_or_si128(errors, _mm_xor_si128(pairs, mustContinue)));
  _mm_store_si128(reinterpret_cast<__m128i*>(previousBytes), input);
}
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

}  // namespace

void UTF8Check::checkBlock(const std::uint8_t* block) { checkVector(block, previous_.data(), errors_.data()); }

#else

void UTF8Check::checkBlock(const std::uint8_t*) {}  // never used: no vectors here

#endif

}  // namespace toolkit::detail
