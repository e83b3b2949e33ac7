/*
 * Checks the digest functions in their hexadecimal and raw-byte forms against known results, and
 * the string variant against the byte variant. Expected values are written once as hexadecimal
 * text and turned into bytes where raw digests are compared.
 */
#include "Mosaicore/Implementation/Extensions/DataExtensions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mosaicore/Implementation/Extensions/StringExtensions.h"

namespace {

using foundation::Data;

Data bytesOf(const std::string& text) { return Data(text.begin(), text.end()); }

// Reads two digits per byte, so "DA39" becomes 0xDA, 0x39; a last unpaired digit would be ignored.
Data fromHex(const std::string& hex) {
  Data bytes;
  // Written as i + 1 < size because size() - 1 would wrap around for an empty string.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The published test vectors of the secure hash standard.
TEST(HashingTest, DigestsMatchThePublishedTestVectors) {
  struct Vector {
    std::string message;
    const char* sha1;
    const char* sha256;
  };
  const std::vector<Vector> vectors{
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709",
       "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D",
       "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F",
       "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
  };
  for (const auto& vector : vectors) {
    // Only the first 16 characters label a failure, as one message is a million characters long.
    SCOPED_TRACE(vector.message.substr(0, 16));
    Data message = bytesOf(vector.message);
    EXPECT_EQ(mosaicore::sha1(message), vector.sha1);
    EXPECT_EQ(mosaicore::sha256(message), vector.sha256);
    EXPECT_EQ(mosaicore::digestSHA1(message), fromHex(vector.sha1));
    EXPECT_EQ(mosaicore::digestSHA256(message), fromHex(vector.sha256));
  }
}

TEST(HashingTest, HexadecimalFormKeepsLeadingZerosOfEveryByte) {
  // 0x0A must give "0A" and not "A", or the text would lose its two digits per byte.
  EXPECT_EQ(mosaicore::uppercaseHexString(Data{0x00, 0x0A, 0xF0, 0xFF}), "000AF0FF");
  EXPECT_EQ(mosaicore::uppercaseHexString(Data{}), "");
}

TEST(HashingTest, StringDigestIsTheDigestOfItsUTF8BytesAndNoneForBrokenText) {
  EXPECT_EQ(mosaicore::sha1Data("abc"), fromHex("A9993E364706816ABA3E25717850C26C9CD0D89D"));
  // The accented letter is the two bytes C3 A9, and both enter the digest.
  EXPECT_EQ(mosaicore::sha1Data("caf\xC3\xA9"), mosaicore::digestSHA1(bytesOf("caf\xC3\xA9")));
  EXPECT_EQ(mosaicore::sha1Data(""), mosaicore::digestSHA1(Data{}));
  // A stray byte, an overlong encoding of "/", an encoded surrogate, a truncated sequence.
  for (const char* broken : {"ab\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82"}) {
    EXPECT_EQ(mosaicore::sha1Data(broken), std::nullopt) << broken;
  }
}

}  // namespace
