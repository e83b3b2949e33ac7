/*
 * Feeds literal byte strings and one temporary file to the text functions and compares the results
 * with expected UTF-8 strings. Undecodable bytes and a missing file must both surface as a thrown
 * NSError, told apart by domain and code. The tests share only the constant kText, so they can run
 * in any order.
 */
#include "Platform/Foundation/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Tests/Support/TempFolder.h"

namespace {

using namespace std::string_literals;

// "Grüße €😀" in each encoding.
const std::string kText =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x82\xAC\xF0\x9F\x98\x80";

TEST(TextFileTest, DetectsTheEncodingFromTheByteOrderMark) {
  struct Case {
    const char* name;
    // A std::string, because the UTF-16 and UTF-32 rows contain zero bytes, which the s suffix on
    // their literals keeps. The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so
    // the two must be told apart by the longer one. In the UTF-16LE row the last four bytes, 3D D8
    // 00 DE, are the surrogate pair D83D DE00, one character, U+1F600.
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8", kText},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + kText},
      {"UTF-16LE",
       "\xFF\xFE"
       "G\0r\0\xFC\0\xDF\0e\0 \0\xAC\x20\x3D\xD8\x00\xDE"s},
      {"UTF-16BE",
       "\xFE\xFF"
       "\0G\0r\0\xFC\0\xDF\0e\0 \x20\xAC\xD8\x3D\xDE\x00"s},
      {"UTF-32LE",
       "\xFF\xFE\0\0"
       "G\0\0\0r\0\0\0\xFC\0\0\0\xDF\0\0\0e\0\0\0 \0\0\0\xAC\x20\0\0\x00\xF6\x01\0"s},
      {"UTF-32BE",
       "\0\0\xFE\xFF"
       "\0\0\0G\0\0\0r\0\0\0\xFC\0\0\0\xDF\0\0\0e\0\0\0 \0\0\x20\xAC\0\x01\xF6\x00"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(foundation::decodeText(c.bytes), kText) << c.name;
  }
}

TEST(TextFileTest, RejectsBytesThatAreNotTextInTheirEncoding) {
  const std::string cases[] = {
      "abc\xFF",       // not UTF-8
      "\xC0\xAF",      // overlong
      "\xED\xA0\x80",  // a surrogate written as UTF-8
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): the break ends the escape
      "\xFF\xFE"
      "a",  // odd UTF-16 length
      "\xFF\xFE"
      "\x00\xD8"
      "a\0"s,  // lone high surrogate
      "\xFE\xFF"
      "\xDC\x00"s,  // lone low surrogate
  };
  for (const std::string& bytes : cases) {
    // Reaching ADD_FAILURE means the bytes were accepted; an exception of another type would leave
    // the loop and fail the test.
    try {
      foundation::decodeText(bytes, "/x");
      ADD_FAILURE() << "decoded " << testing::PrintToString(bytes);
    } catch (const foundation::NSError& error) {
      EXPECT_EQ(error.domain, foundation::NSCocoaErrorDomain);
      EXPECT_EQ(error.code, foundation::NSFileReadUnknownStringEncodingError);
    }
  }
}

TEST(TextFileTest, ReadsFilesAndReportsMissingOnes) {
  testsupport::TempFolder folder("text");
  auto path = folder.write("text", "\xEF\xBB\xBF" + kText);
  EXPECT_EQ(foundation::readTextFile(path), kText);
  std::filesystem::remove(path);
  try {
    foundation::readTextFile(path);
    ADD_FAILURE() << "read a missing file";
  } catch (const foundation::NSError& error) {
    EXPECT_EQ(error.domain, foundation::NSPOSIXErrorDomain);
    EXPECT_EQ(error.code, ENOENT);
  }
}

TEST(TextFileTest, TrimsUnicodeWhiteSpaceAndNewlinesAtBothEnds) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\n", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
      {" \t\r\n a b \n", "a b"},
      {"\xC2\xA0\xE2\x80\xA8x\xE3\x80\x80", "x"},  // no-break space, line separator, ideographic space
      {"\n\n", ""},
      {"", ""},
      {"x\xFF ", "x\xFF"},  // malformed bytes are kept
  };
  // Trimming goes by characters, not bytes: C2 A0 goes as one no-break space, while the space
  // inside "a b" stays.
  for (const Case& c : cases) EXPECT_EQ(foundation::trimmingWhitespacesAndNewlines(c.text), c.expected);
}

}  // namespace
