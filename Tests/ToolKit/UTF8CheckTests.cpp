/*
 * Feeds known and random text to the UTF-8 checker in both of its modes and compares the verdicts.
 * Both tests go through `check`, which hands one checker the text in consecutive pieces and asks
 * for the verdict once, after the last piece. The first test holds each verdict against a table;
 * the second takes the byte by byte verdict as the reference for the block one, so a mistake
 * shared by both modes can show only in the first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ToolKit/Detail/UTF8Check.h"

namespace {

using toolkit::detail::UTF8Check;

// `cuts` must be ascending offsets within the text: the piece lengths are unsigned differences, so
// a cut below the one before it would wrap to a huge length. Cuts {1, 3} of five bytes give pieces
// of 1, 2 and 2.
bool check(bool vectors, const std::string& text, const std::vector<std::size_t>& cuts) {
  UTF8Check checker(vectors);
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    checker.add(reinterpret_cast<const std::uint8_t*>(text.data()) + from, cut - from);
    from = cut;
  }
  // With no cuts this is the whole text, so an empty text still makes one call, of length zero.
  checker.add(reinterpret_cast<const std::uint8_t*>(text.data()) + from, text.size() - from);
  return checker.finish();
}

struct Case {
  const char* name;
  std::string text;
  bool valid;
};

// Each case at every offset from a block's start, whole, cut in two at every place and byte by byte, with
// and without text after it, checked both ways.
TEST(UTF8CheckTest, AnswersAlikeHoweverTheTextIsCut) {
  // Some literals are split before "a" because a hex escape takes in every hex digit that follows
  // it, and "a" is one. The zero byte needs an explicit length, or the string would end before it.
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"ASCII", "plain text", true},
      {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", true},
      {"smallest of each length", std::string("\x00", 1) + "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", true},
      {"largest of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", true},
      {"lone continuation", "a\x80", false},
      {"overlong two", "\xC0\x80", false},
      {"overlong two, C1", "\xC1\xBF", false},
      {"overlong three", "\xE0\x9F\xBF", false},
      {"overlong four", "\xF0\x8F\xBF\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"FF byte", "\xFF", false},
      {"five-byte form", "\xF8\x88\x80\x80\x80", false},
      {"lead before ASCII",
       "\xC3"
       "a",
       false},
      {"three-byte cut short",
       "\xE2\x82"
       "a",
       false},
      {"four-byte cut short",
       "\xF0\x9D\x84"
       "a",
       false},
      {"continuation too many", "\xC3\xA9\x80", false},
      {"unfinished two at the end", "\xC3", false},
      {"unfinished three at the end", "\xE2\x82", false},
      {"unfinished four at the end", "\xF0\x9D\x84", false},
  };
  for (const Case& item : cases) {
    for (std::size_t offset = 0; offset <= 17; ++offset) {
      // Neither the ASCII before nor the ASCII after may change a verdict: an unfinished character
      // at the end becomes one cut short by "y", which is just as invalid.
      for (const std::string& after : {std::string(), std::string("yz")}) {
        const std::string text = std::string(offset, 'x') + item.text + after;
        // The empty set stands for the uncut text. Four bytes give {}, {1}, {2}, {3} and {1, 2,
        // 3}.
        std::vector<std::vector<std::size_t>> cutSets = {{}};
        for (std::size_t cut = 1; cut < text.size(); ++cut) cutSets.push_back({cut});
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 1; cut < text.size(); ++cut) everyByte.push_back(cut);
        cutSets.push_back(everyByte);
        for (const auto& cuts : cutSets) {
          for (bool vectors : {false, true}) {
            ASSERT_EQ(check(vectors, text, cuts), item.valid)
                << item.name << " at offset " << offset << " with " << cuts.size() << " cuts"
                << (cuts.size() == 1 ? " at " + std::to_string(cuts[0]) : "") << (after.empty() ? "" : ", text after")
                << (vectors ? ", in blocks" : ", byte by byte");
          }
        }
      }
    }
  }
}

// Random text made mostly of pieces of characters, valid and not: the check in blocks answers as the
// check byte by byte does.
TEST(UTF8CheckTest, BlocksAndBytesAgreeOnRandomText) {
  if (!UTF8Check::vectorsAvailable()) GTEST_SKIP() << "no vector check on this processor";
  // The seed is fixed, so a failing round number leads back to the same text on the next run.
  std::mt19937 random(7);
  const std::vector<std::uint8_t> interesting = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                                 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  int valid = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // A target of 0 to 39 bytes. Pieces are added whole, so a text can pass it by up to three
    // bytes: 38 bytes plus a four-byte character make 42.
    const std::size_t length = random() % 40;
    while (text.size() < length) {
      switch (random() % 4) {
        case 0:
          text += "\xC3\xA9";
          break;
        case 1:
          text += "\xE2\x82\xAC";
          break;
        case 2:
          text += "\xF0\x9D\x84\x9E";
          break;
        default:
          text += static_cast<char>(interesting[random() % interesting.size()]);
      }
    }
    // The cut lies between 1 and size - 1, so neither piece is empty. A single byte must take the
    // other branch, as the modulus would be zero.
    const std::vector<std::size_t> cuts = text.size() > 1 ? std::vector<std::size_t>{1 + random() % (text.size() - 1)}
                                                          : std::vector<std::size_t>{};
    const bool expected = check(false, text, {});
    valid += expected;
    ASSERT_EQ(check(true, text, cuts), expected) << "round " << round;
  }
  EXPECT_GT(valid, 1000);  // the text was valid often enough to tell the two apart
}

}  // namespace
