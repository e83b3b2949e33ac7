/*
 * Checks text helpers for ordering, shortening, trimming, recognizing addresses and normalizing
 * domains, plus the character boundaries that shortening has to respect. Most tests run a table of
 * cases through one function and print the input on failure, so a new case is usually one more
 * row. The fixture pins the locale and time zone before each test, because the ordering depends on
 * them. The boundary test uses no fixture.
 */
#include "ToolKit/StringExtensions.h"

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>

#include "Tests/Platform/Foundation/PinnedLocale.h"
#include "ToolKit/Characters.h"

namespace {

using namespace std::string_literals;
using toolkit::TruncationPosition;

class StringExtensionsTest : public ::testing::Test {
 protected:
  // Constructed anew for each test, so a test that pins another locale does not change the
  // starting point of the next.
  testsupport::PinnedLocale pinned_{"en_US", "UTC"};
};

// Each comparator tells whether a sorts strictly before b, so equal texts give false, as sorting
// algorithms require. The numbered names separate the finder order from the others: as text "file
// 10" comes before "file 9" because 1 is below 9, while the finder order compares 10 with 9 as
// numbers.
TEST_F(StringExtensionsTest, ComparatorsFollowTheLocale) {
  struct Case {
    const char* a;
    const char* b;
    bool localized, caseInsensitive, finder;
  } cases[] = {
      {"apple", "Banana", true, true, true},
      {"a", "A", true, false, true},  // case decides only between otherwise equal texts
      {"A", "a", false, false, false},
      {"same", "same", false, false, false},
      {"resume", "r\u00E9sum\u00E9", true, true, true},
      {"file 10", "file 9", true, true, false},
      {"file 9", "file 10", false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toolkit::stringLocalizedComparator(c.a, c.b), c.localized) << c.a << " / " << c.b;
    EXPECT_EQ(toolkit::stringCaseInsesitiveComparator(c.a, c.b), c.caseInsensitive) << c.a << " / " << c.b;
    EXPECT_EQ(toolkit::stringFinderComparator(c.a, c.b), c.finder) << c.a << " / " << c.b;
  }
  // Swedish sorts ö after z, German beside o.
  testsupport::PinnedLocale::pin("sv_SE", "UTC");
  // The same arguments give the opposite answer after the next pin, so the comparator must follow
  // the current locale and not keep a collator from an earlier call.
  EXPECT_TRUE(toolkit::stringLocalizedComparator("z", "\u00F6"));
  testsupport::PinnedLocale::pin("de_DE", "UTC");
  EXPECT_FALSE(toolkit::stringLocalizedComparator("z", "\u00F6"));
}

// The limit includes the replacement. For ten letters, limit 5 and "R", four letters remain: two
// in front and two behind in the middle position. With limit 6 five remain, and the odd one goes
// to the front, giving "abcRij".
TEST_F(StringExtensionsTest, TruncationCountsCharactersAtEveryPosition) {
  const std::string decomposed = "e\u0301";  // é as e and a combining accent
  // Three emoji joined by zero-width joiners count as one character, so a cut must not fall
  // between them.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  // Two regional indicators form one flag; splitting them would leave two stray symbols.
  const std::string flag = "\U0001F1E6\U0001F1F9";
  struct Case {
    std::string text;
    std::ptrdiff_t limit;
    TruncationPosition position;
    std::string replacement;
    std::string expected;
  } cases[] = {
      {"abcdefghij", 5, TruncationPosition::head, "R", "Rghij"},
      {"abcdefghij", 5, TruncationPosition::tail, "R", "abcdR"},
      {"abcdefghij", 5, TruncationPosition::middle, "R", "abRij"},
      {"abcdefghij", 6, TruncationPosition::middle, "R", "abcRij"},
      {"abcdefghij", 5, TruncationPosition::middle, "...", "a...j"},
      {"abcdefghij", 10, TruncationPosition::tail, "R", "abcdefghij"},
      {decomposed + decomposed + decomposed + decomposed + decomposed, 4, TruncationPosition::tail, "\u2026",
       decomposed + decomposed + decomposed + "\u2026"},
      {decomposed + decomposed + decomposed, 3, TruncationPosition::head, "R", decomposed + decomposed + decomposed},
      {family + flag + "ab" + flag + family, 4, TruncationPosition::middle, "\u2026",
       family + flag + "\u2026" + family},
      {family + flag + "ab" + flag + family, 3, TruncationPosition::head, "-", "-" + flag + family},
      // Right-to-left text is cut in logical order: head keeps its end, which is shown at the left.
      {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", 5, TruncationPosition::head, "\u2026",
       "\u2026\u05E2\u05D5\u05DC\u05DD"},
      {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", 5, TruncationPosition::tail, "\u2026",
       "\u05E9\u05DC\u05D5\u05DD\u2026"},
      // Limits below the replacement, or below zero, never read outside the text.
      {"abcdefghij", 1, TruncationPosition::middle, "...", "..."},
      {"abcdefghij", -4, TruncationPosition::head, "R", "R"},
      {"abcdefghij", 0, TruncationPosition::tail, "", ""},
  };
  // When the limit leaves no room for text, the replacement still appears whole: "..." at limit 1
  // gives three characters.
  for (const Case& c : cases) {
    std::string result = toolkit::truncated(c.text, c.limit, c.position, c.replacement);
    EXPECT_EQ(result, c.expected) << c.text << " at " << c.limit << " position " << static_cast<int>(c.position);
  }
}

// Paths are cut at separators and one replacement stands for the dropped run of pieces. If the
// text is a single piece that is too long, it is cut inside: "document-final.pdf" at 8 keeps four
// characters, "R" and the last three.
TEST_F(StringExtensionsTest, PathTruncationKeepsWholePieces) {
  // It has 36 characters, so the row with limit 36 is the largest text that must come back
  // unchanged.
  const std::string path = "/home/me/Documents/Projects/file.txt";
  struct Case {
    std::string path;
    std::ptrdiff_t limit;
    TruncationPosition position;
    std::string expected;
  } cases[] = {
      {path, 19, TruncationPosition::head, "/R/Projects/file.txt"},
      {path, 19, TruncationPosition::middle, "/home/me/R/file.txt"},
      {path, 19, TruncationPosition::tail, "/home/me/Documents/R"},
      {path, 36, TruncationPosition::tail, path},
      {path, 3, TruncationPosition::head, "/R"},
      {path, 3, TruncationPosition::middle, "/R"},
      {"/a/b", 3, TruncationPosition::head, "a/b"},
      {"/a/b", 3, TruncationPosition::tail, "/a/R"},
      {"a/b/c/d", 3, TruncationPosition::tail, "a/b/R"},
      {"document-final.pdf", 8, TruncationPosition::middle, "docuRpdf"},
      {"/document-final.pdf/", 8, TruncationPosition::tail, "/documeR"},
      // Every piece fits, the repeated separators do not: the pieces are joined once each.
      {"/a//b//", 5, TruncationPosition::middle, "/a/b"},
      {"/a//b//c//", 6, TruncationPosition::middle, "/a/b/c"},
      {"/a//b//", 5, TruncationPosition::head, "a/b"},
      {"/a//b//", 5, TruncationPosition::tail, "/a/b/"},
      {"/\u05E9\u05DC\u05D5\u05DD/\u05E2\u05D5\u05DC\u05DD/x", 6, TruncationPosition::head,
       "/R/\u05E2\u05D5\u05DC\u05DD/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toolkit::truncatedPath(c.path, c.limit, c.position, "R"), c.expected)
        << c.path << " at " << c.limit << " position " << static_cast<int>(c.position);
  }
}

TEST_F(StringExtensionsTest, SmallConveniences) {
  // Trimming also removes the no-break space and the em space at the end, while the space between
  // a and b stays.
  EXPECT_EQ(toolkit::trimmed(" \t\n a b \u00A0\u2003\r\n"), "a b");
  EXPECT_EQ(toolkit::trimmed(" \n "), "");
  EXPECT_EQ(toolkit::trimmed("\u00E9 "), "\u00E9");
  EXPECT_EQ(toolkit::nilOnEmpty(""), std::nullopt);
  // Only a text of length zero becomes nullopt; blanks are not trimmed first.
  EXPECT_EQ(toolkit::nilOnEmpty(" "), " ");
  auto plain = toolkit::attributedString("text", std::nullopt);
  EXPECT_EQ(plain.string, "text");
  EXPECT_TRUE(plain.attributes.empty());
  // The s suffix matters: a plain literal would be stored as a char pointer, and the any_cast to
  // std::string below would throw.
  auto bold = toolkit::attributedString("text", foundation::AnyDictionary{{"NSFont", "bold"s}});
  EXPECT_EQ(std::any_cast<std::string>(bold.attributes.at("NSFont")), "bold");
}

// The last two rows use the s suffix to keep the zero byte in the string. Without it the text
// would end at that byte and read as a valid address, so the rows would no longer test whether the
// rest is looked at.
TEST_F(StringExtensionsTest, AddressTestsReadTheWholeText) {
  struct Case {
    std::string text;
    bool v4, v6;
  } cases[] = {
      {"192.168.0.1", true, false},
      {"256.1.1.1", false, false},
      {"1.2.3", false, false},
      {" 1.2.3.4", false, false},
      {"::1", false, true},
      {"2001:DB8::1", false, true},
      {"2001:db8::g", false, false},
      {"::ffff:1.2.3.4", false, true},
      {"", false, false},
      {"1.2.3.4\0junk"s, false, false},
      {"::1\0"s, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toolkit::isIPv4(c.text), c.v4) << c.text;
    EXPECT_EQ(toolkit::isIPv6(c.text), c.v6) << c.text;
  }
}

// A domain is trimmed, lowercased and freed of scheme, port and path, while an address comes back
// as written: "2001:DB8::1" keeps its capitals. Blanks are accepted around a domain but not before
// an address, and a single label such as "cafe" gives nullopt here.
TEST_F(StringExtensionsTest, NormalizedDomains) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  } cases[] = {
      {"  Example.COM \n", "example.com"},
      {"https://Sub.Example.com/path?q=1#top", "sub.example.com"},
      {"example.com:8080/x", "example.com"},
      {"192.168.1.1", "192.168.1.1"},
      {" 192.168.1.1", std::nullopt},
      {"2001:DB8::1", "2001:DB8::1"},
      {"1.2.3", std::nullopt},
      {"cafe", std::nullopt},
      {"cafe.de", "cafe.de"},
      {"", std::nullopt},
      {" \t", std::nullopt},
      {"exa mple.com", std::nullopt},
      {"/just/a/path", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(toolkit::normalizedDomain(c.text, false), c.expected) << c.text;
  // Resolved through the hosts file, without the network.
  EXPECT_EQ(toolkit::normalizedDomain(" LocalHost ", true), "localhost");
}

TEST(CharactersTest, BoundariesOfUserPerceivedCharacters) {
  // The offsets include both the start and the end of the text, so n characters give n + 1 entries
  // and an empty text gives just 0.
  EXPECT_EQ(toolkit::characterBoundaries(""), (std::vector<std::size_t>{0}));
  EXPECT_EQ(toolkit::characterBoundaries("ab"), (std::vector<std::size_t>{0, 1, 2}));
  // e + combining acute (3 bytes), a four-person family joined by ZWJ (18 bytes), a flag (8 bytes).
  std::string text = "e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466\U0001F1E6\U0001F1F9";
  // Offsets are in bytes. The family has four emoji of 4 bytes and three joiners of 3, which makes
  // 25, so it ends at 3 + 25 = 28, and the flag ends at 28 + 8 = 36.
  EXPECT_EQ(toolkit::characterBoundaries(text), (std::vector<std::size_t>{0, 3, 28, 36}));
  // Bytes that are not valid UTF-8 count as one character each, so two of them and the letter make
  // 3. The literal is split because a hex escape would otherwise take the a as another digit.
  EXPECT_EQ(toolkit::characterCount("\xFF\xFE"
                                    "a"),
            3U);
}

}  // namespace
