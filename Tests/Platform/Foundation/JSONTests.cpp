/*
 * Checks the strict JSON layer on top of nlohmann::json: parsing text, reading typed values,
 * converting to and from std::any dictionaries, and writing text. Failures are expected as
 * JSONError, whose code tells the kind of failure and whose path tells the place in the document.
 * Many tests run a table of cases and name the current one with SCOPED_TRACE. Two of them take
 * their expectations from another reader instead of listing them: nlohmann's own parser for whole
 * documents, and parseJSON for reading an array element by element.
 */
#include "Platform/Foundation/JSON.h"

#include <gtest/gtest.h>

#include <any>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/AnyHashable.h"

namespace jsontests {

enum class Shield { file, web };

// A decodable type with a narrow integer, an optional text and an enumeration, so that errors from
// inside a nested decoder can be tested. Its size takes 0 to 255.
struct Item {
  std::string name;
  std::uint8_t size = 0;
  std::optional<std::string> note;
  Shield shield = Shield::file;
};

// nlohmann finds this function by argument-dependent lookup, so it must stay in the namespace of
// Item. A missing or null note leaves the optional empty, while the other three keys are required.
void from_json(const nlohmann::json& j, Item& item) {
  item.name = foundation::json::requireString(j, "name");
  item.size = foundation::json::requireInt<std::uint8_t>(j, "size");
  item.note = foundation::json::optionalString(j, "note");
  item.shield = foundation::json::get<Shield>(j, "shield");
}

}  // namespace jsontests

// The specialization has to come before the first use that would instantiate the template for
// Shield, and it must stand outside jsontests, in a scope that encloses foundation.
template <>
struct foundation::EnumTraits<jsontests::Shield> {
  // The pairs serve both directions, reading and writing. Their order shows in the error for an
  // unknown value, which lists "file" before "web".
  static constexpr std::array cases{
      std::pair{jsontests::Shield::file, std::string_view("file")},
      std::pair{jsontests::Shield::web, std::string_view("web")},
  };
};

namespace foundation {
namespace {

using jsontests::Item;
using jsontests::Shield;
using Code = JSONError::Code;

// One document together with the read that must fail on it and the error expected from that read.
struct RejectCase {
  const char* name;
  const char* document;
  std::function<void(const nlohmann::json&)> read;
  Code code;
  // The path of the offending value, with keys joined by dots and array positions in brackets,
  // such as items[1].size. It is empty when the top level itself is wrong.
  const char* path;
  // Only a part of the message is compared. An empty text matches any message, for cases where
  // just the code and path matter.
  const char* messagePart;
};

TEST(JSONTest, StrictAccessorsRejectWhatNlohmannWouldBend) {
  // Range cases sit just past an edge: 2147483648 is one above the largest int, 256 one above the
  // largest uint8, and 9223372036854775808 one above the largest int64. The optional accessors
  // appear here too, because they forgive a missing key or null but not a value of the wrong type.
  // The nested cases show that the path is put together from the outer key, the array position and
  // the inner key.
  const RejectCase cases[] = {
      {"Boolean as integer", R"({"a": true})", [](auto& j) { json::requireInt(j, "a"); }, Code::typeMismatch, "a",
       "expected an integer, found a Boolean (true)"},
      {"fraction as integer", R"({"a": 1.5})", [](auto& j) { json::requireInt(j, "a"); }, Code::typeMismatch, "a",
       "found a number (1.5)"},
      {"above int range", R"({"a": 2147483648})", [](auto& j) { json::requireInt(j, "a"); }, Code::valueOutOfRange, "a",
       "expected an integer in [-2147483648, 2147483647], found 2147483648"},
      {"negative as unsigned", R"({"a": -1})", [](auto& j) { json::requireInt<unsigned>(j, "a"); },
       Code::valueOutOfRange, "a", "found -1"},
      {"above uint8 range", R"({"a": 256})", [](auto& j) { json::requireInt<std::uint8_t>(j, "a"); },
       Code::valueOutOfRange, "a", "[0, 255]"},
      {"above int64 range", R"({"a": 9223372036854775808})", [](auto& j) { json::requireInt<std::int64_t>(j, "a"); },
       Code::valueOutOfRange, "a", "9223372036854775808"},
      {"float beyond int64", R"({"a": 1e19})", [](auto& j) { json::requireInt<std::int64_t>(j, "a"); },
       Code::valueOutOfRange, "a", ""},
      {"text as integer", R"({"a": "5"})", [](auto& j) { json::optionalInt(j, "a"); }, Code::typeMismatch, "a",
       "found a string"},
      {"integer as Boolean", R"({"a": 1})", [](auto& j) { json::requireBool(j, "a"); }, Code::typeMismatch, "a",
       "expected a Boolean, found an integer (1)"},
      {"Boolean as double", R"({"a": false})", [](auto& j) { json::requireDouble(j, "a"); }, Code::typeMismatch, "a",
       "expected a number"},
      {"number as string", R"({"a": 5})", [](auto& j) { json::requireString(j, "a"); }, Code::typeMismatch, "a",
       "expected a string"},
      {"null for a required string", R"({"a": null})", [](auto& j) { json::requireString(j, "a"); }, Code::typeMismatch,
       "a", "found null"},
      {"missing key", R"({"b": 1})", [](auto& j) { json::requireString(j, "a"); }, Code::missingKey, "a",
       "missing required key"},
      {"parent is not an object", R"([1])", [](auto& j) { json::optionalString(j, "a"); }, Code::typeMismatch, "",
       "expected an object, found an array"},
      {"array expected", R"({"a": {}})", [](auto& j) { json::requireArray(j, "a"); }, Code::typeMismatch, "a",
       "expected an array, found an object"},
      {"object expected", R"({"a": []})", [](auto& j) { json::optionalObject(j, "a"); }, Code::typeMismatch, "a",
       "expected an object, found an array"},
      {"nested decoder names the full path", R"({"items": [{"name": "x", "size": 1, "shield": "web"},
                                                          {"name": "y", "size": 300, "shield": "web"}]})",
       [](auto& j) { json::get<std::vector<Item>>(j, "items"); }, Code::valueOutOfRange, "items[1].size", "[0, 255]"},
      {"unknown raw value", R"({"items": [{"name": "x", "size": 1, "shield": "mail"}]})",
       [](auto& j) { json::get<std::vector<Item>>(j, "items"); }, Code::unknownValue, "items[0].shield",
       R"(expected one of "file", "web", found "mail")"},
      {"element of a map", R"({"m": {"k": "v"}})", [](auto& j) { json::get<std::map<std::string, int>>(j, "m"); },
       Code::typeMismatch, "m.k", "expected an integer"},
      {"foreign from_json error", R"({"a": "text"})", [](auto& j) { json::get<std::vector<int>>(j, "a"); },
       Code::typeMismatch, "a", "expected an array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsing stays outside the try block, so a mistake in the document of a case cannot pass for
    // the expected refusal.
    const nlohmann::json document = parseJSON(c.document);
    try {
      c.read(document);
      // Reached only if the read did not throw; without it an accepted value would go unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const JSONError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_EQ(error.path(), c.path);
      EXPECT_NE(error.message().find(c.messagePart), std::string::npos) << error.message();
    }
    // The current path is state that outlives a single read. It must be unwound when an error
    // leaves a nested decoder, or the next error would start with a stale prefix.
    EXPECT_EQ(json::currentPath(), "");
  }
}

TEST(JSONTest, StrictAccessorsAcceptExactKinds) {
  const auto j = parseJSON(R"({"i": -7, "whole": 3.0, "big": 18446744073709551615, "d": 5, "b": false,
                              "s": "text", "n": null, "o": {"k": 1}, "a": [1, 2],
                              "item": {"name": "x", "size": 255, "shield": "web"}})");
  EXPECT_EQ(json::requireInt(j, "i"), -7);
  // A number written with a fraction part still reads as an integer if it is whole: 3.0 gives 3,
  // while 1.5 is refused above.
  EXPECT_EQ(json::requireInt(j, "whole"), 3);
  // This is the largest 64-bit unsigned value, so it must not pass through a signed integer or a
  // double on its way.
  EXPECT_EQ(json::requireInt<std::uint64_t>(j, "big"), 18446744073709551615ULL);
  // The other direction is open as well: an integer is taken where a double is asked for.
  EXPECT_EQ(json::requireDouble(j, "d"), 5.0);
  EXPECT_FALSE(json::requireBool(j, "b"));
  EXPECT_EQ(json::requireString(j, "s"), "text");
  // Null and an absent key mean the same to the optional accessors.
  EXPECT_EQ(json::optionalString(j, "n"), std::nullopt);
  EXPECT_EQ(json::optionalInt(j, "absent"), std::nullopt);
  EXPECT_EQ(json::get<std::optional<int>>(j, "n"), std::nullopt);
  // An optional object is handed out as a pointer, so absence is a null pointer and not an empty
  // optional.
  EXPECT_EQ(json::optionalObject(j, "absent"), nullptr);
  EXPECT_EQ(json::requireObject(j, "o").size(), 1u);
  EXPECT_EQ(json::get<std::vector<int>>(j, "a"), (std::vector<int>{1, 2}));

  Item item = json::get<Item>(j, "item");
  EXPECT_EQ(item.name, "x");
  // 255 is the top of the uint8 range and still fits; 300 was refused above.
  EXPECT_EQ(item.size, 255);
  EXPECT_EQ(item.note, std::nullopt);
  EXPECT_EQ(item.shield, Shield::web);

  // Enumerations with raw values also write as their raw value.
  nlohmann::json written = Shield::web;
  EXPECT_EQ(written, "web");
  EXPECT_EQ(written.get<Shield>(), Shield::web);
}

// `text` is refused as a document, with an error that says so.
void expectInvalidDocument(const std::string& text) {
  try {
    parseJSON(text);
    ADD_FAILURE() << "accepted";
  } catch (const JSONError& error) {
    EXPECT_EQ(error.code(), Code::invalidDocument);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(error.description().rfind("invalid JSON: ", 0), 0u) << error.description();
  }
}

TEST(JSONTest, ParseRejectsBadDocumentsWithAClearError) {
  // A reader that recursed once per bracket with no limit could run out of stack here, so the
  // depth has to be checked while reading.
  const std::string deep(100000, '[');
  std::string deepObjects;  // well-formed but for its depth: 600 levels
  // Each round opens an array and an object, two levels, so objects must count towards the depth
  // as arrays do.
  for (int i = 0; i < 300; ++i) deepObjects += R"([{"k":)";
  deepObjects += "1";
  for (int i = 0; i < 300; ++i) deepObjects += "}]";
  // Cases with a NUL byte pass an explicit length, because a string built from a plain literal
  // would end at the NUL and lose the part under test. The first one has 7 + 1 + 7 = 15 bytes.
  const std::pair<const char*, std::string> cases[] = {
      {"truncated", R"({"a": [1, 2)"},
      {"empty", ""},
      {"garbage", "not json"},
      {"trailing text", "{} x"},
      {"unterminated string", R"({"a": "b)"},
      {"invalid UTF-8", "\"\xff\""},
      {"number overflow", "[1e400]"},
      {"deep nesting", deep},
      {"nesting one level too deep", std::string(513, '[') + std::string(513, ']')},
      {"deep objects", deepObjects},
      // The reader must not take a NUL byte for the end of the text.
      {"text after a NUL", std::string("{\"a\":1}\0{\"b\":2}", 15)},
      {"trailing NUL", std::string("{}\0", 3)},
      {"raw NUL in a string", std::string("[\"a\0b\"]", 7)},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    expectInvalidDocument(text);
  }
  // 512 levels are the most that is accepted, one fewer than the case refused above. The size is 1
  // because the outermost array holds a single element.
  EXPECT_EQ(parseJSON(std::string(512, '[') + std::string(512, ']')).size(), 1u);
  // An escaped NUL is a character of the string like any other.
  EXPECT_EQ(parseJSON(R"(["a\u0000b"])")[0].get<std::string>(), std::string("a\0b", 3));
  // Brackets inside strings do not count towards nesting.
  EXPECT_EQ(parseJSON("[\"" + deep + "\"]")[0].get<std::string>().size(), deep.size());

  // A scalar is a full document for parseJSON, but parseJSONContainer refuses it.
  EXPECT_EQ(parseJSON("5"), 5);
  EXPECT_THROW(parseJSONContainer("5"), JSONError);
  EXPECT_EQ(parseJSONContainer("[5]").size(), 1u);

  // The bridged error keeps the numeric value of the code, so renumbering missingKey would break
  // this check. The path and the message are joined by a colon.
  NSError bridged = JSONError(Code::missingKey, "a", "missing required key").nsError();
  EXPECT_EQ(bridged.domain, kJSONErrorDomain);
  EXPECT_EQ(bridged.code, 2);
  EXPECT_EQ(bridged.localizedDescription(), "a: missing required key");
}

// The reader builds what nlohmann's parser builds from the same text, and refuses what it refuses (the NUL
// and depth rules aside, above).
TEST(JSONTest, ReadsDocumentsAsNlohmannsParserDoes) {
  // The headings only sort the entries. Whether a text is accepted is decided by nlohmann's parser
  // at run time, so a new entry needs no expected result beside it.
  const std::string documents[] = {
      // Scalars at the top level, with whitespace of every kind around them.
      "0",
      "-0",
      " \t\r\n7\n",
      "true",
      "false",
      "null",
      R"("")",
      // Integers at the edges of 64 bits, and beyond them as doubles.
      "9223372036854775807",
      "9223372036854775808",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "123456789012345678901234567890",
      // Doubles.
      "1.5",
      "-0.0",
      "1e2",
      "1E+2",
      "1e-2",
      "0.1e1",
      "2.2250738585072014e-308",
      "4.9e-324",
      "1e-400",
      "-1e-400",
      "1.7976931348623157e308",
      "0.000000000000000000000000000000000001",
      // Strings: escapes, surrogate pairs, UTF-8 of every length and its edges.
      R"("\"\\\/\b\f\n\r\t")",
      R"("\u00e9\u20AC\ud83d\ude00")",
      R"("a\u0000b")",
      "\"\xC2\x80\xDF\xBF\"",
      "\"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\"",
      "\"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"",
      // Containers, nesting, duplicate keys (the last wins), keys with escapes.
      "[]",
      "{}",
      " [ 1 , [ ] , { } , \"x\" ] ",
      R"({"b":1,"a":{"c":[null,true]},"b":2})",
      R"({"k\u0041":1,"kA":2})",
      "\xEF\xBB\xBF{\"bom\":1}",
      // Refused.
      "",
      " ",
      "[",
      "]",
      "[1,]",
      "[,1]",
      "{\"a\"}",
      "{\"a\":}",
      "{\"a\":1,}",
      "{a:1}",
      "{1:1}",
      "[1 2]",
      "01",
      "-",
      "-a",
      "+1",
      ".5",
      "1.",
      "1.e3",
      "1e",
      "1e+",
      "0x10",
      "NaN",
      "Infinity",
      "tru",
      "nul",
      "True",
      "[1]]",
      "{}}",
      R"("\x")",
      R"("\u12")",
      R"("\u12G4")",
      R"("\ud800")",
      R"("\udc00")",
      R"("\ud800\u0041")",
      "\"a\tb\"",
      "\"\x1f\"",
      "\"\xC0\x80\"",
      "\"\xC1\xBF\"",
      "\"\xE0\x9F\xBF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF0\x8F\xBF\xBF\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF5\x80\x80\x80\"",
      "\"\x80\"",
      "\"\xC2\"",
      "\"\xE2\x82\"",
      "\"abc",
      "\"\\",
      "'a'",
      "[1e400]",
      "[-1e400]",
      "\xEF\xBB",
      "/**/1",
  };
  for (const auto& text : documents) {
    SCOPED_TRACE(text);
    // Stays empty if nlohmann refuses the text. Catching the base exception class covers syntax
    // errors as well as numbers out of range, such as 1e400, which nlohmann reports with a
    // different exception type.
    std::optional<nlohmann::json> expected;
    try {
      expected = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
    }
    if (expected) {
      nlohmann::json value = parseJSON(text);
      EXPECT_EQ(value, *expected);
      // Equality alone is too weak here, since nlohmann treats 1 and 1.0 as equal, but they are
      // written differently.
      EXPECT_EQ(value.dump(), expected->dump());  // the same kinds of number, too
    } else {
      expectInvalidDocument(text);
    }
  }
}

// Reading a top-level array element by element accepts and refuses what reading it whole does, with the
// same error, and hands over the same elements in order; any other top level comes back whole.
TEST(JSONTest, ReadsAnArrayElementByElementAsTheWholeDocumentReads) {
  // The depth limit includes the outer array: with 513 brackets the single element is only 512
  // levels deep, and the document is still refused.
  const std::string documents[] = {
      "[]",
      " [ 1 , [ ] , { } , \"x\" ] ",
      "\xEF\xBB\xBF[1,2]",
      R"([{"a":[1,{"b":null}]},{"c":"d"},true,-0.5])",
      "[1e400, 2]",  // kept as an infinity
      std::string(512, '[') + std::string(512, ']'),
      // Refused, some after elements that were read.
      std::string(513, '[') + std::string(513, ']'),
      "[[" + std::string(511, '[') + std::string(511, ']') + "]]",
      "[",
      "[1,]",
      "[,1]",
      "[1 2]",
      "[1]]",
      "[1] x",
      R"([{"a":1}, tru])",
      R"([{"a":1}, {"b":)",
      std::string("[1,\0 2]", 7),
      "[\"\xff\"]",
      // Other top levels.
      "5",
      " {\"a\":[1]} ",
      "\"text\"",
      "{bad",
      "",
      "\xEF\xBB",
  };
  for (const auto& text : documents) {
    // Some documents are over a thousand characters long, so the trace shows only their start.
    SCOPED_TRACE(text.substr(0, 40));
    std::optional<nlohmann::json> whole;
    std::string wholeError;
    try {
      // Both readers get the same overflow setting; with different ones, "[1e400, 2]" would be
      // accepted by one and refused by the other.
      whole = parseJSON(text, JSONNumberOverflow::keepAsInfinity);
    } catch (const JSONError& error) {
      wholeError = error.description();
    }
    std::vector<nlohmann::json> elements;
    std::optional<nlohmann::json> other;
    std::string error;
    try {
      // The callback gets a mutable element and may move it out, as it does here. The return value
      // is empty when the top level was an array, and otherwise holds the whole document.
      other = readJSONArrayElements(text, JSONNumberOverflow::keepAsInfinity,
                                    [&](nlohmann::json& element) { elements.push_back(std::move(element)); });
    } catch (const JSONError& thrown) {
      error = thrown.description();
    }
    // Both texts are empty after a success, so this also fails if one reader accepts what the
    // other refuses.
    EXPECT_EQ(error, wholeError);
    // Elements may already have been handed over before an error was found, so a caller can see
    // part of a refused document. Nothing is compared for that part.
    if (!whole) continue;
    if (whole->is_array()) {
      EXPECT_FALSE(other);
      // An empty vector becomes an empty array, so "[]" needs no special case.
      EXPECT_EQ(nlohmann::json(elements).dump(), whole->dump());
    } else {
      ASSERT_TRUE(other);
      EXPECT_EQ(other->dump(), whole->dump());
      EXPECT_TRUE(elements.empty());
    }
  }
}

// A number beyond the range of a double can be kept in the document, as an infinity that no strict reader
// takes: the document stays readable and only a reader of that number fails.
TEST(JSONTest, NumbersBeyondADoubleCanFailOnlyTheirReaders) {
  // Without a setting, overflow refuses the document, just as refuseDocument does.
  EXPECT_THROW(parseJSON("[1e400]"), JSONError);
  EXPECT_THROW(parseJSON("[1e400]", JSONNumberOverflow::refuseDocument), JSONError);

  // The sign is kept, so "small" becomes a negative infinity. "tiny" is no overflow: 1e-400 is too
  // close to zero for a double and reads as 0.
  nlohmann::json document = parseJSON(
      R"({"big": 1e400, "small": -1E+999999999999, "tiny": 1e-400, "fine": 2.5, "list": [1e400]})",
      JSONNumberOverflow::keepAsInfinity);
  EXPECT_EQ(json::get<double>(document, "fine"), 2.5);
  EXPECT_EQ(json::get<double>(document, "tiny"), 0.0);
  // Each pair holds the expected error path and a read that must fail there. The reads go through
  // different targets, among them float, an integer, Number and a vector element, since each of
  // them has to refuse the infinity.
  const std::pair<const char*, std::function<void()>> readers[] = {
      {"big", [&] { json::get<double>(document, "big"); }},
      {"small", [&] { json::get<float>(document, "small"); }},
      {"big", [&] { json::requireInt<std::int64_t>(document, "big"); }},
      {"small", [&] { json::optionalDouble(document, "small"); }},
      {"big", [&] { json::get<Number>(document, "big"); }},
      {"list[0]", [&] { json::get<std::vector<double>>(document, "list"); }},
  };
  for (const auto& [path, read] : readers) {
    SCOPED_TRACE(path);
    try {
      read();
      ADD_FAILURE() << "read";
    } catch (const JSONError& error) {
      EXPECT_EQ(error.code(), Code::valueOutOfRange);
      EXPECT_EQ(error.path(), path);
      EXPECT_NE(error.message().find("beyond the range of a double"), std::string::npos) << error.message();
    }
  }
  // JSON has no way to write an infinity, so a document that keeps one can be read but not written
  // back.
  EXPECT_THROW(serializeJSON(document), JSONError);
}

TEST(JSONTest, ConvertsToValuesOfAnyTypeAndBack) {
  const auto document = parseJSON(R"({"flag": true, "count": -3, "big": 18446744073709551615, "ratio": 0.5, "name": "x",
                   "none": null, "list": [1, "two", [3]], "inner": {"k": false}})");
  AnyDictionary values = toAnyDictionary(document);
  ASSERT_EQ(values.size(), 8u);
  // A Boolean becomes a Number that remembers it was one; otherwise true could not be told from 1
  // when written back.
  EXPECT_TRUE(std::any_cast<Number>(values["flag"]).isBool());
  EXPECT_EQ(std::any_cast<Number>(values["count"]).kind(), Number::Kind::int64);
  // Values above the int64 range get the unsigned kind, so they keep all their digits.
  EXPECT_EQ(std::any_cast<Number>(values["big"]).kind(), Number::Kind::uint64);
  EXPECT_EQ(std::any_cast<Number>(values["ratio"]), Number(0.5));
  EXPECT_EQ(std::any_cast<std::string>(values["name"]), "x");
  // A null keeps its key and is held as Null, which is why eight entries are counted above.
  EXPECT_EQ(values["none"].type(), typeid(Null));
  // The cast names the exact stored type, a vector of std::any, and a reference avoids copying the
  // list.
  const auto& list = std::any_cast<const std::vector<std::any>&>(values["list"]);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(std::any_cast<std::string>(list[1]), "two");
  EXPECT_EQ(std::any_cast<const AnyDictionary&>(values["inner"]).count("k"), 1u);

  // The comparison covers the whole tree, including the nested list and the inner dictionary.
  EXPECT_EQ(toJSON(values), document);
  EXPECT_EQ(parseJSON(serializeJSON(toJSON(values))), document);

  // Values built by code, not decoded: plain numbers, text views, user info with text keys.
  AnyDictionary built{
      {"i", 4}, {"view", std::string_view("v")}, {"info", UserInfo{{"k", Number(1)}}}, {"e", std::any()}};
  // An empty std::any is written as null, and the text keys of the user info become object keys.
  EXPECT_EQ(toJSON(built), parseJSON(R"({"i": 4, "view": "v", "info": {"k": 1}, "e": null})"));

  // Only an object can become a dictionary, so an array at the top level is refused.
  EXPECT_THROW(toAnyDictionary(parseJSON("[1]")), JSONError);
}

TEST(JSONTest, WritingRejectsWhatJSONCannotHold) {
  // Each bad value lies one level down, under "outer" and "when", so that the path is tested too.
  const std::pair<const char*, AnyDictionary> cases[] = {
      {"a date", {{"outer", AnyDictionary{{"when", Date{1}}}}}},
      {"not a number", {{"outer", AnyDictionary{{"when", std::nan("")}}}}},
      {"a key that is not text", {{"outer", AnyDictionary{{"when", UserInfo{{7, Number(1)}}}}}}},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    try {
      toJSON(value);
      ADD_FAILURE() << "accepted";
    } catch (const JSONError& error) {
      EXPECT_EQ(error.code(), Code::unrepresentable);
      // For the key that is not text, the path ends at the dictionary that holds it, since such a
      // key has no name to add.
      EXPECT_EQ(error.path(), "outer.when");
    }
  }
  // A json value can hold bytes that are not UTF-8; the error comes only when it is written.
  nlohmann::json badText = std::string("\xff");
  EXPECT_THROW(serializeJSON(badText), JSONError);
  // nlohmann's own dump would write the infinity as null, which loses the value silently, so the
  // strict writer has to throw.
  EXPECT_THROW(serializeJSON(nlohmann::json::array({1, INFINITY})), JSONError);
}

}  // namespace
}  // namespace foundation
