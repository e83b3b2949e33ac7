/*
 * Feeds JSON documents to the content parser and checks the items and log lines that come out,
 * then tests the title markup parser and the parameter reader on their own. fullItem supplies a
 * good item; most tests spoil or trim a copy, put it in an array and parse that, using the Desc
 * text to tell which items survived. A fault inside one item costs only that item, while a
 * document that cannot be read as an array throws. The fixture's recording logger shows which
 * faults are reported and which pass in silence.
 */
#include "IPMContent/Implementation/Content/IPMContentParser.h"

#include <functional>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContent/APIs/Content/IPMErrors.h"
#include "IPMContent/Implementation/Content/IPMContentTitleParser.h"
#include "Platform/Foundation/UUID.h"
#include "Tests/Support/RecordingContentLogger.h"

namespace ipmcontent {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::RecordingContentLogger;

// An item with every key, optional ones included.
nlohmann::json fullItem(const std::string& desc = "Body") {
  // Several values sit on a limit or need tidying: Priority is the int32_t minimum, the counts are
  // -128 and 127, one counter name has white space around it, one tracking list holds an empty
  // text, and one key is unknown. Spoiling a single key therefore starts from an item that is
  // already demanding.
  nlohmann::json item = nlohmann::json::parse(R"({
    "ActionTracking": ["https://t.example/action"],
    "Action": {"ButtonCaption": "Scan now", "FncName": "napi::app.windowManager.ShowMainWindow",
               "Params": ["{\"route\":\"scan\"}", "[1, 2]"]},
    "Category": "Smart Scan",
    "Counters": {
      "Action": [{"name": "acted", "age": 100}],
      "Close": [{"name": "closed", "age": 200.5, "count": -128, "suspension": 30}],
      "Download": [],
      "View": [{"name": " seen\n", "age": 300, "count": 127}]
    },
    "CloseTracking": ["", "https://t.example/close"],
    "CustomColor": "premium",
    "Desc": "",
    "Icon": "icon-a",
    "Ignorable": true,
    "Illustration": "ill-a",
    "IllustrationURL": "https://i.example/a.png",
    "Priority": -2147483648,
    "Title": "Your <span class=\"color-critical\">scan</span> &amp; more",
    "ViewTracking": ["https://t.example/view?x=1"],
    "Unknown": {"ignored": true}
  })");
  // Overrides the text so that callers can label items, such as "first" and "third", and recognise
  // them after parsing.
  item["Desc"] = desc;
  return item;
}

class IPMContentParserTest : public ::testing::Test {
 protected:
  std::vector<IPMContentMetadata> parse(const nlohmann::json& document,
                                        IPMContentPlacement placement = IPMContentPlacement::dashboard) {
    return parseText(document.dump(), placement);
  }
  // Takes the text as it stands, for bodies that a JSON value cannot express, such as a cut-off
  // document or a number like 1e400.
  std::vector<IPMContentMetadata> parseText(const std::string& text,
                                            IPMContentPlacement placement = IPMContentPlacement::dashboard) {
    return parser.parse(foundation::Data(text.begin(), text.end()), placement);
  }

  // Must be declared before the parser, whose initialiser uses it; members are initialised in
  // declaration order.
  std::shared_ptr<RecordingContentLogger> logger = std::make_shared<RecordingContentLogger>();
  IPMContentParser parser{logger};
};

TEST_F(IPMContentParserTest, FullItemMapsEveryKey) {
  auto items = parse(nlohmann::json::array({fullItem()}), IPMContentPlacement::messages);
  ASSERT_EQ(items.size(), 1u);
  const IPMContentMetadata& item = items[0];
  // The document holds no id, so the parser makes one: a UUID text of 32 hex digits and 4 hyphens.
  EXPECT_EQ(item.uniqueId().size(), 36u);
  // Parsing the id and formatting it again must give the same text, which checks both its form and
  // its letter case.
  EXPECT_EQ(foundation::UUID::uuidString(item.uniqueId())->uuidString(), item.uniqueId());  // upper case
  EXPECT_EQ(item.placement(), IPMContentPlacement::messages);
  EXPECT_EQ(item.category(), IPMContentCategories::smartScan);
  EXPECT_EQ(item.priority(), INT32_MIN);
  EXPECT_EQ(item.iconID(), "icon-a");
  EXPECT_EQ(item.illustrationID(), "ill-a");
  EXPECT_EQ(item.illustrationURL()->absoluteString(), "https://i.example/a.png");
  // The span turns into [h] and [/h], its color-critical class becomes the highlight, and
  // &amp;amp; is decoded to a plain ampersand.
  EXPECT_EQ(item.title(), IPMContentTitle("Your [h]scan[/h] & more", IPMContentHighlight::critical));
  EXPECT_EQ(item.text(), "Body");
  // Parameters are checked as JSON but kept as the texts they were.
  EXPECT_EQ(item.action(),
            IPMContentAction("Scan now", IPMContentColorSchemes::premium, "napi::app.windowManager.ShowMainWindow",
                             {"{\"route\":\"scan\"}", "[1, 2]"}));
  EXPECT_TRUE(item.ignorable());
  EXPECT_THAT(item.eventTracking().onView, ElementsAre(*foundation::URL::string("https://t.example/view?x=1")));
  EXPECT_THAT(item.eventTracking().onAction, ElementsAre(*foundation::URL::string("https://t.example/action")));
  // The empty text in CloseTracking is skipped, leaving one URL. A text that is not empty but no
  // URL costs the whole item, as a later test shows.
  EXPECT_THAT(item.eventTracking().onClose, ElementsAre(*foundation::URL::string("https://t.example/close")));
  // Each counter list goes to its own event type; names lose the white space around them.
  const auto& counters = item.counters();
  EXPECT_THAT(counters.at(IPMContentEventTypes::action),
              ElementsAre(IPMContentCounter{"acted", 100, std::nullopt, std::nullopt}));
  EXPECT_THAT(counters.at(IPMContentEventTypes::close),
              ElementsAre(IPMContentCounter{"closed", 200.5, std::int8_t{-128}, 30.0}));
  // at() throws for a missing key, so this also proves that an empty list still gets its entry in
  // the map.
  EXPECT_THAT(counters.at(IPMContentEventTypes::download), IsEmpty());
  EXPECT_THAT(counters.at(IPMContentEventTypes::view),
              ElementsAre(IPMContentCounter{"seen", 300, std::int8_t{127}, std::nullopt}));
  EXPECT_THAT(logger->lines(), IsEmpty());
}

TEST_F(IPMContentParserTest, OptionalKeysMayBeAbsentOrNull) {
  for (const char* key : {"Icon", "Ignorable", "Illustration", "IllustrationURL"}) {
    // Null and absent must behave alike, so each key is tried both ways.
    for (bool useNull : {false, true}) {
      nlohmann::json item = fullItem();
      if (useNull) {
        item[key] = nullptr;
      } else {
        item.erase(key);
      }
      auto items = parse(nlohmann::json::array({item}));
      ASSERT_EQ(items.size(), 1u) << key << (useNull ? " null" : " absent");
      // Matters only for the Ignorable key, where a missing flag has to read as false; with the
      // other keys the flag keeps its true from the full item.
      EXPECT_FALSE(items[0].ignorable() && std::string(key) == "Ignorable");
    }
  }
  nlohmann::json item = fullItem();
  // An empty illustration address counts as none and the item stays.
  item["IllustrationURL"] = "";
  item["Counters"]["View"][0].erase("count");
  item["Counters"]["Close"][0]["suspension"] = nullptr;
  auto items = parse(nlohmann::json::array({item}));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].illustrationURL(), std::nullopt);
  EXPECT_EQ(items[0].counters().at(IPMContentEventTypes::view)[0].count, std::nullopt);
  EXPECT_EQ(items[0].counters().at(IPMContentEventTypes::close)[0].suspension, std::nullopt);
}

// Every case spoils one item between two good ones: the spoilt one goes, with the log line it deserves
// (or none), and its neighbours stay in document order.
TEST_F(IPMContentParserTest, ABadItemCostsOnlyItself) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> spoil;
    const char* logLine;  // the one expected line, or null for none
  };
  // The helpers return closures that keep the key as a pointer, which works because the keys are
  // string literals and outlive them.
  auto erase = [](const char* key) { return [key](nlohmann::json& j) { j.erase(key); }; };
  auto set = [](const char* key, nlohmann::json value) { return [key, value](nlohmann::json& j) { j[key] = value; }; };
  // Wrong shapes and types go silently, as do parameters and addresses that fail to parse; an
  // unknown category or colour is logged with the offending word, and broken title markup with a
  // parser message. Counts of 200 and -129 fall outside the int8_t range of -128 to 127. The
  // parameter "42" is valid JSON, but neither an object nor an array.
  const Case cases[] = {
      {"no ViewTracking", erase("ViewTracking"), nullptr},
      {"no Action", erase("Action"), nullptr},
      {"no Counters", erase("Counters"), nullptr},
      {"no Priority", erase("Priority"), nullptr},
      {"no Title", erase("Title"), nullptr},
      {"null Desc", set("Desc", nullptr), nullptr},
      {"Priority 1.5", set("Priority", 1.5), nullptr},
      {"Priority beyond 32 bits", set("Priority", 3000000000LL), nullptr},
      {"Priority as text", set("Priority", "1"), nullptr},
      {"Ignorable as number", set("Ignorable", 1), nullptr},
      {"Icon as number", set("Icon", 5), nullptr},
      {"Category as number", set("Category", 3), nullptr},
      {"tracking of numbers", set("ActionTracking", nlohmann::json::array({1})), nullptr},
      {"tracking as text", set("CloseTracking", "https://t.example/"), nullptr},
      {"count 200", [](nlohmann::json& j) { j["Counters"]["View"][0]["count"] = 200; }, nullptr},
      {"count -129", [](nlohmann::json& j) { j["Counters"]["View"][0]["count"] = -129; }, nullptr},
      {"count 1.5", [](nlohmann::json& j) { j["Counters"]["View"][0]["count"] = 1.5; }, nullptr},
      {"age as text", [](nlohmann::json& j) { j["Counters"]["View"][0]["age"] = "1"; }, nullptr},
      {"counter without name", [](nlohmann::json& j) { j["Counters"]["View"][0].erase("name"); }, nullptr},
      {"counters without Download", [](nlohmann::json& j) { j["Counters"].erase("Download"); }, nullptr},
      {"Params not an array", [](nlohmann::json& j) { j["Action"]["Params"] = "{}"; }, nullptr},
      {"FncName missing", [](nlohmann::json& j) { j["Action"].erase("FncName"); }, nullptr},
      {"unknown category", set("Category", "SmartScan"), "Unknown content SmartScan"},
      {"unknown colour", set("CustomColor", "Premium"), "Unknown content Premium"},
      {"param a bare number", [](nlohmann::json& j) { j["Action"]["Params"][1] = "42"; }, nullptr},
      {"param not JSON", [](nlohmann::json& j) { j["Action"]["Params"][0] = "{route"; }, nullptr},
      {"tracking text that is no URL", set("ViewTracking", nlohmann::json::array({"not a url"})), nullptr},
      {"illustration text that is no URL", set("IllustrationURL", "http://a b"), nullptr},
      {"bare < in title", set("Title", "a < b"), "HTML tags parsing failed"},
      {"unclosed span", set("Title", "<span class=\"color-ok\">a"), "HTML tags parsing failed"},
      {"undefined entity", set("Title", "caf&eacute;"), "HTML tags parsing failed"},
      {"title closing the wrapper", set("Title", "a</ipmTitle><ipmTitle>b"), "HTML tags parsing failed"},
      {"doctype in title", set("Title", "<!DOCTYPE t [<!ENTITY e \"x\">]>&e;"), "HTML tags parsing failed"},
  };
  for (const auto& c : cases) {
    // The logger is shared by all cases, so earlier lines must go before this case's lines are
    // counted.
    logger->clear();
    nlohmann::json bad = fullItem("second");
    c.spoil(bad);
    auto items = parse(nlohmann::json::array({fullItem("first"), bad, fullItem("third")}));
    // Stops the test before items[1] is read when too few items came back.
    ASSERT_EQ(items.size(), 2u) << c.name;
    EXPECT_EQ(items[0].text(), "first") << c.name;
    EXPECT_EQ(items[1].text(), "third") << c.name;
    auto lines = logger->lines();
    if (c.logLine == nullptr) {
      EXPECT_THAT(lines, IsEmpty()) << c.name;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.name;
      EXPECT_THAT(lines[0].message, HasSubstr(c.logLine)) << c.name;
      // The expected level and function follow from the text: lines starting with "HTML" are debug
      // lines from parseErrorOccurred, the others warnings from convert.
      bool markup = std::string(c.logLine).starts_with("HTML");
      EXPECT_EQ(lines[0].level, markup ? IPMLogLevel::debug : IPMLogLevel::warning) << c.name;
      EXPECT_EQ(lines[0].functionName, markup ? "parseErrorOccurred" : "convert") << c.name;
    }
  }
}

TEST_F(IPMContentParserTest, ANumberBeyondADoubleCostsOnlyTheItemThatReadsIt) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> place;  // puts the marker where the number goes
    const char* number;
    bool itemKept;
  };
  // A double ends near 1.8e308, so 1e400 cannot be stored in a JSON value and written out again. A
  // marker text takes its place and is swapped for the digits after the document has been dumped.
  const nlohmann::json marker = "@number@";
  // Turns an accessor into a closure that writes the marker. The accessors spell out the reference
  // return type, as a lambda would otherwise return a copy and the item would stay unchanged.
  auto at = [&](std::function<nlohmann::json&(nlohmann::json&)> member) {
    return [member, marker](nlohmann::json& j) { member(j) = marker; };
  };
  // The outcome depends on whether the parser reads the key: 1e400 under "Unknown" is harmless,
  // while the same number as an age costs the item. Keys such as "Extra" and "later" are created
  // by the non-const operator[].
  const Case cases[] = {
      {"ignored item key", at([](nlohmann::json& j) -> nlohmann::json& { return j["Unknown"]; }), "1e400", true},
      {"ignored key, negative", at([](nlohmann::json& j) -> nlohmann::json& { return j["Extra"]; }), "-1e400", true},
      {"ignored counter key",
       at([](nlohmann::json& j) -> nlohmann::json& { return j["Counters"]["View"][0]["later"]; }), "1e400", true},
      {"nested under an ignored key",
       at([](nlohmann::json& j) -> nlohmann::json& { return j["Unknown"]["deeper"][0]; }), "1e999999", true},
      {"read double: age", at([](nlohmann::json& j) -> nlohmann::json& { return j["Counters"]["View"][0]["age"]; }),
       "1e400", false},
      {"read optional double: suspension",
       at([](nlohmann::json& j) -> nlohmann::json& { return j["Counters"]["Close"][0]["suspension"]; }), "-1e400",
       false},
      {"read integer: Priority", at([](nlohmann::json& j) -> nlohmann::json& { return j["Priority"]; }), "1e400",
       false},
      {"read optional integer: count",
       at([](nlohmann::json& j) -> nlohmann::json& { return j["Counters"]["View"][0]["count"]; }), "1e400", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json bad = fullItem("second");
    c.place(bad);
    std::string text = nlohmann::json::array({fullItem("first"), bad, fullItem("third")}).dump();
    // dump() includes the quotes around the marker, so the replacement removes them too and leaves
    // a bare number instead of a string.
    std::size_t found = text.find(marker.dump());
    // Guards the replace below, which throws when given npos as a position.
    ASSERT_NE(found, std::string::npos);
    text.replace(found, marker.dump().size(), c.number);

    auto items = parseText(text);
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(item.text());
    if (c.itemKept) {
      EXPECT_THAT(texts, ElementsAre("first", "second", "third"));
    } else {
      EXPECT_THAT(texts, ElementsAre("first", "third"));
    }
    EXPECT_THAT(logger->lines(), IsEmpty());
  }
}

TEST_F(IPMContentParserTest, ElementsThatAreNotObjectsAreDroppedSilently) {
  // Of five elements only the last is an object, so one item is left. A bad element does not make
  // the document unreadable.
  auto items = parse(nlohmann::json::array({1, "x", nullptr, nlohmann::json::array(), fullItem("kept")}));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text(), "kept");
  EXPECT_THAT(logger->lines(), IsEmpty());
}

TEST_F(IPMContentParserTest, EmptyArrayGivesNoItemsAndNoLogLine) {
  // No items is a valid answer, unlike an unreadable document, which throws.
  EXPECT_THAT(parseText("[]"), IsEmpty());
  EXPECT_THAT(logger->lines(), IsEmpty());
}

TEST_F(IPMContentParserTest, UnreadableDocumentThrowsAfterAnInfoAndADebugLine) {
  struct Case {
    std::string body;
    std::string receivedLine;
  };
  // The first body is valid JSON but has an object at the top where an array is needed, so it
  // fails like the truncated one.
  const Case cases[] = {
      {R"({"items": []})", R"(Received data: {"items": []})"},
      {"[{\"Category\": ", "Received data: [{\"Category\": "},
      {"", "Received data: "},
      {"\xff\xfe[]", "Received data: "},  // not UTF-8: the body is not shown
  };
  for (const auto& c : cases) {
    logger->clear();
    try {
      parseText(c.body, IPMContentPlacement::messages);
      // Reached only if nothing was thrown. ADD_FAILURE records that and lets the remaining cases
      // run; an exception of another type is not caught here and fails the test.
      ADD_FAILURE() << c.body;
    } catch (const IPMErrors& error) {
      EXPECT_EQ(error, IPMErrors::invalidData());
    }
    auto lines = logger->lines();
    ASSERT_EQ(lines.size(), 2u) << c.body;
    EXPECT_EQ(lines[0].level, IPMLogLevel::info);
    // The message names the placement that was passed to parse.
    EXPECT_THAT(lines[0].message, HasSubstr("Could not parse data for messages. Error "));
    EXPECT_EQ(lines[0].functionName, "parse");
    EXPECT_EQ(lines[1].level, IPMLogLevel::debug);
    EXPECT_EQ(lines[1].message, c.receivedLine);
  }
}

TEST_F(IPMContentParserTest, IdenticalItemsGetDifferentUniqueIds) {
  auto items = parse(nlohmann::json::array({fullItem(), fullItem()}));
  ASSERT_EQ(items.size(), 2u);
  // Ids are made per item and not derived from the content, so equal content still gives two items
  // that compare unequal.
  EXPECT_NE(items[0].uniqueId(), items[1].uniqueId());
  EXPECT_NE(items[0], items[1]);
}

// Title markup: what the text and the highlight become.
TEST(IPMContentTitleParserTest, MarkupToTextAndHighlight) {
  struct Case {
    const char* markup;
    const char* text;
    IPMContentHighlight highlight;
  };
  using H = IPMContentHighlight;
  // Only a lowercase span with a known colour class sets markers; an unknown class, another tag or
  // an uppercase SPAN leaves just the text and the ok highlight. With "other color-ok
  // color-premium" the later known class wins. The expected text with the accented letter is split
  // in two because the A after \xa9 would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"Plain title", "Plain title", H::ok},
      {"Hello <span class=\"color-critical\">world</span>", "Hello [h]world[/h]", H::critical},
      {"<span class=\"other color-ok color-premium\">x</span>", "[h]x[/h]", H::premium},
      {"<span class=\"color-premium nope\">x</span>", "[h]x[/h]", H::premium},
      {"<span class=\"one  two\">x</span>", "x", H::ok},
      {"<span>x</span> <span id=\"i\">y</span>", "x y", H::ok},
      {"<SPAN class=\"color-critical\">x</SPAN>", "x", H::ok},
      {"<b class=\"color-critical\">x</b>", "x", H::ok},
      // The first span end closes the open marker, whichever span it belongs to.
      {"<span class=\"color-ok\">one <span class=\"x\">two</span> three</span>", "[h]one two[/h] three", H::ok},
      {"<span class=\"color-attention\">a</span> <span class=\"color-critical\">b</span>", "[h]a[/h] [h]b[/h]",
       H::critical},
      {"a &lt;b&gt; &#233;&#x41; &quot;q&apos;",
       "a <b> \xc3\xa9"
       "A \"q'",
       H::ok},
      {"  spaced\tout  ", "  spaced\tout  ", H::ok},
      {"x<![CDATA[hidden]]>y", "xy", H::ok},
      {"x<!-- note -->y<?pi data?>z", "xyz", H::ok},
      {"", "", H::ok},
  };
  // One logger serves all cases, since none of them may log; a single check after the loop covers
  // them.
  RecordingContentLogger logger;
  for (const auto& c : cases) {
    // A new parser for each title, so no open marker or highlight can carry over from the one
    // before.
    auto [text, highlight] = IPMContentTitleParser().parseTitleMarkup(c.markup, "ipmTitle", logger);
    EXPECT_EQ(text, c.text) << c.markup;
    EXPECT_EQ(highlight, c.highlight) << c.markup;
  }
  EXPECT_THAT(logger.lines(), IsEmpty());
}

TEST(IPMContentTitleParserTest, BrokenMarkupThrowsAfterOneDebugLine) {
  using namespace std::string_literals;
  // The s suffix makes strings that know their length. As a plain literal, "a\0b" would end at the
  // zero byte and arrive as the valid title "a". The text "\xc3(" is broken UTF-8: a lead byte
  // without its continuation.
  for (const std::string& title : {"a < b"s, "<span>"s, "</span>"s, "&unknown;"s, "&#0;"s, "\xc3("s, "a\0b"s}) {
    const std::string& markup = title;
    // Created anew for each title, so the count of exactly one line belongs to this title alone.
    RecordingContentLogger logger;
    EXPECT_THROW(IPMContentTitleParser().parseTitleMarkup(title, "ipmTitle", logger), IPMErrors) << markup;
    auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u) << markup;
    EXPECT_EQ(lines[0].level, IPMLogLevel::debug);
    EXPECT_THAT(lines[0].message, HasSubstr("HTML tags parsing failed "));
  }
}

TEST(ParsedJSONsTest, ReadsObjectsAndArraysOnly) {
  // Results keep the order of the texts and are parsed values, not strings.
  auto values = parsedJSONs({R"({"a":"b"})", "[1]"});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], (nlohmann::json{{"a", "b"}}));
  EXPECT_EQ(values[1], nlohmann::json::array({1}));
  // An empty list is no error and gives an empty result.
  EXPECT_THAT(parsedJSONs({}), IsEmpty());
  // The first four are valid JSON but bare values, the next two are incomplete, and the last has a
  // second value after the first. Each follows a good "[]", which shows that one bad text fails
  // the whole call.
  for (const char* fragment : {"42", "\"text\"", "true", "null", "", "{", "{} {}"}) {
    EXPECT_THROW(parsedJSONs({"[]", fragment}), foundation::JSONError) << fragment;
  }
}

}  // namespace
}  // namespace ipmcontent
