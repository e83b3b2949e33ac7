#include "Mosaicore/Implementation/Extensions/StringExtensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(StringExtensionsTest, MessagingURLBecomesThePathAfterTheScheme) {
  struct Case {
    const char* url;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases{
      {"zlvpn://", "/"},
      {"zlvpn://x/y", "/x/y"},
      {"zlvpn://settings/vpn?tab=2", "/settings/vpn?tab=2"},
      {"zlvpn://a:/b", std::nullopt},  // three pieces
      {"https://example.com/x", std::nullopt},
      {"ZLVPN://x", std::nullopt},
      {"zlvpnipm://x", std::nullopt},
      {"zlvpn:/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mosaicore::ipmNavigationURLToInternalNavigationPath(c.url), c.path) << c.url;
  }
}

TEST(StringExtensionsTest, TrimmersCountUserPerceivedCharacters) {
  const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up with a skin tone: one character
  const std::string flags = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // two flags
  const std::string accented = "e\xCC\x81";  // "e" and a combining acute accent: one character
  struct Case {
    std::string text;
    std::string initials;
    std::string prefix3;
  };
  const std::vector<Case> cases{
      {"", "", ""},
      {"ab", "ab", "ab"},
      {"abc", "ab", "abc"},
      {"abcd", "ab", "abc"},
      {"abcde", "ab", "abc"},
      {thumbs + thumbs + "x", thumbs + thumbs, thumbs + thumbs + "x"},
      {thumbs + "x", thumbs + "x", thumbs + "x"},
      {flags, flags, flags},
      {accented + "tes", accented + "t", accented + "te"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mosaicore::initials(c.text), c.initials) << c.text;
    EXPECT_EQ(mosaicore::prefix(c.text, 3), c.prefix3) << c.text;
  }
  EXPECT_EQ(mosaicore::prefix("abc", 0), "");
  EXPECT_EQ(mosaicore::prefix(flags, 1), flags.substr(0, 8));
}

TEST(StringExtensionsTest, TrimmersKeepTheBytesOfBrokenText) {
  const std::string broken =
      "\xFF"
      "ab\xC3";
  std::string trimmed = mosaicore::prefix(broken, 2);
  EXPECT_EQ(trimmed, broken.substr(0, trimmed.size()));
  EXPECT_LT(trimmed.size(), broken.size());
  EXPECT_EQ(mosaicore::prefix(broken, 10), broken);
}

TEST(StringExtensionsDeathTest, NegativePrefixLengthStops) {
  EXPECT_DEATH(mosaicore::prefix("abc", -1), "must not be negative");
}

TEST(StringExtensionsTest, NonEmptyOrNilKeepsBlanks) {
  EXPECT_EQ(mosaicore::nonEmptyOrNil(""), std::nullopt);
  EXPECT_EQ(mosaicore::nonEmptyOrNil(" "), " ");
  EXPECT_EQ(mosaicore::nonEmptyOrNil("x"), "x");
}

TEST(VersionTest, RangesAreInclusiveComparedNumericallyAndOpenWhenEmpty) {
  struct Case {
    const char* version;
    const char* minimum;
    const char* maximum;
    bool compatible;
  };
  const std::vector<Case> cases{
      {"10.9", "10.13", "", false},  // 9 < 13 as numbers, though "9" > "1" as text
      {"10.13", "10.13", "10.13", true},
      {"10.14", "10.13", "10.15", true},
      {"10.16", "10.13", "10.15", false},
      {"11.0", "", "11", false},  // the longer string is the greater
      {"11", "11.0", "", false},
      {"10.13.1", "10.13", "", true},
      {"10.010", "10.9", "", true},  // leading zeros do not change a number
      {"anything", "", "", true},
      {"", "", "", true},
      {"", "1", "", false},
      {"123456789012345678901234567890.1", "99999999999999999999.0", "", true},  // beyond 64-bit integers
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mosaicore::isCompatibleFor(c.version, c.minimum, c.maximum), c.compatible)
        << c.version << " in [" << c.minimum << ", " << c.maximum << "]";
  }
}

TEST(VersionTest, NumericComparisonOrdersDigitRunsByValueAndOtherCharactersOneByOne) {
  EXPECT_EQ(mosaicore::compareVersionStrings("1.01", "1.1"), 0);
  EXPECT_EQ(mosaicore::compareVersionStrings("a10", "a9"), 1);
  EXPECT_EQ(mosaicore::compareVersionStrings("1.0b", "1.0a"), 1);
  EXPECT_EQ(mosaicore::compareVersionStrings("1-2", "1.2"), -1);  // '-' sorts before '.'
  EXPECT_EQ(mosaicore::compareVersionStrings("12", "12"), 0);
}

}  // namespace
