/*
 * Checks how a dotted query is split and walked through parsed JSON, and how the reached values
 * are returned, either untyped or decoded to a requested type. Documents are written as JSON text
 * and turned into dictionaries by document, and found turns the untyped results back into text for
 * comparison. Item shows that a type with its own from_json can be requested too.
 */
#include "ToolKit/JsonValueGetter.h"

#include <any>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Number.h"

namespace {

using foundation::AnyDictionary;
using foundation::Number;
using toolkit::JsonValueGetter;

using Strings = std::vector<std::string>;

AnyDictionary document(const char* json) { return foundation::toAnyDictionary(foundation::parseJSON(json)); }

// The reached values as compact JSON, for comparison.
Strings found(const char* query, const AnyDictionary& from) {
  // std::any has no equality, so the values are compared as text; a string keeps its quotes there.
  Strings texts;
  for (const std::any& value : JsonValueGetter(query).get(from)) {
    texts.push_back(foundation::serializeJSON(foundation::toJSON(value)));
  }
  return texts;
}

struct Item {
  int id = 0;
  std::string name;
};
// Found by argument-dependent lookup. An element whose members are missing or of another type
// fails to decode and is left out of typed results.
void from_json(const nlohmann::json& j, Item& item) {
  item.id = foundation::json::requireInt(j, "id");
  item.name = foundation::json::requireString(j, "name");
}

TEST(JsonValueGetterTest, SplitsTheQueryDroppingEmptyParts) {
  EXPECT_EQ(JsonValueGetter("a..b").querySplit(), (Strings{"a", "b"}));
  EXPECT_EQ(JsonValueGetter(".a.").querySplit(), Strings{"a"});
  EXPECT_EQ(JsonValueGetter("").querySplit(), Strings{});
}

TEST(JsonValueGetterTest, WalksDictionariesArraysAndWildcards) {
  const AnyDictionary items = document(R"({"items": [{"id": 1}, {"id": 2, "name": "b"}], "count": 2})");
  const AnyDictionary nested = document(R"({"a": [[{"x": 1}], {"x": 2}, 3, [[{"x": 3}]]], "b": {"x": 4}})");
  struct Case {
    const char* query;
    AnyDictionary from;
    Strings expected;
  };
  // In nested, a.x passes through two arrays to reach 1, one to reach 2 and three to reach 3, and
  // skips the bare 3. The wildcard in a.* opens only the outermost array, so inner arrays come
  // back whole.
  const std::vector<Case> cases = {
      {"items.id", items, {"1", "2"}},  // the array is transparent to a named part
      {"items.*.id", items, {"1", "2"}},
      {"items.name", items, {"\"b\""}},
      {"items.missing", items, {}},
      {"count.id", items, {}},                             // a scalar before the end of the query
      {"*", document(R"({"b": 2, "a": 1})"), {"1", "2"}},  // in the dictionary's (key) order
      {"a.x", nested, {"1", "2", "3"}},
      {"*.x", nested, {"1", "2", "3", "4"}},
      {"a.*", nested, {"[{\"x\":1}]", "{\"x\":2}", "3", "[[{\"x\":3}]]"}},
      {"", items, {R"({"count":2,"items":[{"id":1},{"id":2,"name":"b"}]})"}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.query, c.from), c.expected) << c.query;
}

// Typed results: values that are (or decode to) the type; the others are left out.
TEST(JsonValueGetterTest, TypedResultsLeaveOutWhatDoesNotDecode) {
  const AnyDictionary from = document(R"({"items": [{"id": 1, "name": "a"}, {"id": "2", "name": "b"},)"
                                      R"( {"id": 3.5}, {"id": 4, "name": "d"}, 5]})");
  // Only the first and fourth elements fit: the second has text as its id, the third a fraction
  // and no name, and the fifth is a bare number.
  std::vector<Item> items = JsonValueGetter("items.*").get<Item>(from);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, 1);
  EXPECT_EQ(items[1].name, "d");

  // The ids are 1, "2", 3.5 and 4, and the bare 5 contributes none.
  EXPECT_EQ(JsonValueGetter("items.id").get<int>(from), (std::vector<int>{1, 4})) << "no text, no fraction";
  EXPECT_EQ(JsonValueGetter("items.id").get<double>(from), (std::vector<double>{1, 3.5, 4}));
  EXPECT_EQ(JsonValueGetter("items.id").get<std::string>(from), Strings{"2"});
  // Number accepts the three numeric ids, whole or not, and leaves out the text.
  EXPECT_EQ(JsonValueGetter("items.id").get<Number>(from).size(), 3u);
}

}  // namespace
