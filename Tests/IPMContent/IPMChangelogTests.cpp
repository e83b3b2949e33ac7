#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContent/Implementation/Changelog/IPMChangelogFetcher.h"
#include "IPMContent/Implementation/Changelog/IPMChangelogParser.h"
#include "Tests/Support/LoopbackHTTPServer.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/RecordingContentLogger.h"
#include "Tests/Support/TempFolder.h"

namespace ipmcontent {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::RecordingContentLogger;

foundation::Data bytes(const std::string& text) { return foundation::Data(text.begin(), text.end()); }

std::string release(const std::string& version, const std::string& date, const std::string& highlights = "") {
  return R"({"version": ")" + version + R"(", "release_date": ")" + date + R"(", "referer": "ref-)" + version + '"' +
         (highlights.empty() ? "" : ", \"highlights\": " + highlights) + "}";
}

class IPMChangelogParserTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingContentLogger> logger = std::make_shared<RecordingContentLogger>();
  IPMChangelogParser parser{logger};
};

TEST_F(IPMChangelogParserTest, ReadsReleasesWithTheirHighlightsInOrder) {
  auto items = parser.parse(bytes("[" +
                                  release("2.1", "2024-03-01T10:00:00.000+0200",
                                          R"([{"title": "Faster"}, {"title": "Shiny", "type": "premium"},
                                                    {"title": "Plain", "type": "normal"}, {"title": "N", "type": null}])") +
                                  "," + release("2.0", "2024-03-01T10:00:00.000+0000", "null") + "," +
                                  release("1.9", "2024-03-01T10:00:00.123+0000") + "]"));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].version(), "2.1");
  EXPECT_EQ(items[0].referer(), "ref-2.1");
  ASSERT_EQ(items[0].highlights().size(), 4u);
  EXPECT_EQ(items[0].highlights()[0].title(), "Faster");
  std::vector<bool> premium;
  for (const auto& highlight : items[0].highlights()) premium.push_back(highlight.isPremium());
  EXPECT_THAT(premium, ElementsAre(false, true, false, false));
  EXPECT_THAT(items[1].highlights(), IsEmpty());
  // 10:00 at +0200 is 08:00 UTC; at +0000 it is 10:00 UTC.
  EXPECT_EQ(items[1].releaseDate().timeIntervalSince1970, 1709287200.0);
  EXPECT_EQ(items[0].releaseDate().timeIntervalSince1970, 1709287200.0 - 7200);
  EXPECT_DOUBLE_EQ(items[2].releaseDate().timeIntervalSince1970, 1709287200.123);
  EXPECT_THAT(logger->lines(), IsEmpty());
  EXPECT_THAT(parser.parse(bytes("[]")), IsEmpty());
}

// A release with a date or highlight type that does not read is left out, with one warning.
TEST_F(IPMChangelogParserTest, LeavesOutReleasesWithBadDatesOrHighlightTypes) {
  struct Case {
    std::string release;
    std::string warning;
  };
  const Case cases[] = {
      {release("x", "2024-03-01"), "Could not parse date 2024-03-01"},
      {release("x", "2024-13-01T10:00:00.000+0000"), "Could not parse date 2024-13-01T10:00:00.000+0000"},
      {release("x", "2024-03-01T10:00:00.000+0000 and more"),
       "Could not parse date 2024-03-01T10:00:00.000+0000 and more"},
      {release("x", "2024-03-01T10:00:00.000+0000", R"([{"title": "t", "type": "Premium"}])"),
       "Invalid highlight type Premium"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    logger->clear();
    auto items = parser.parse(bytes("[" + c.release + "," + release("ok", "2024-03-01T10:00:00.000+0000") + "]"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].version(), "ok");
    ASSERT_EQ(logger->lines().size(), 1u);
    EXPECT_EQ(logger->lines()[0].level, IPMLogLevel::warning);
    EXPECT_EQ(logger->lines()[0].message, c.warning);
  }
}

TEST_F(IPMChangelogParserTest, ADocumentThatDoesNotDecodeFailsAsAWhole) {
  for (const std::string& document :
       {std::string(R"({"version": "1"})"),
        std::string("[" + release("1", "2024-03-01T10:00:00.000+0000") + R"(, {"version": "2", "release_date": "x"}])"),
        std::string(R"([{"version": 2, "release_date": "x", "referer": "r"}])"), std::string("\xff[")}) {
    SCOPED_TRACE(document);
    logger->clear();
    EXPECT_THROW(parser.parse(bytes(document)), IPMErrors);
    auto lines = logger->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, IPMLogLevel::info);
    EXPECT_THAT(lines[0].message, HasSubstr("Could not parse data. Error "));
    EXPECT_EQ(lines[0].functionName, "parse(data:)");
    EXPECT_EQ(lines[1].level, IPMLogLevel::debug);
    EXPECT_EQ(lines[1].message, document == "\xff[" ? "Received data: " : "Received data: " + document);
  }
}

class FixedURLBuilder : public IPMChangelogURLBuilding {
 public:
  explicit FixedURLBuilder(std::optional<foundation::URL> url) : url_(std::move(url)) {}
  std::shared_ptr<toolkit::Promise<foundation::URL, IPMErrors>> changelogURL() override {
    if (!url_) return toolkit::Promise<foundation::URL, IPMErrors>::error(IPMErrors::invalidRequest());
    return toolkit::Promise<foundation::URL, IPMErrors>::value(*url_);
  }

 private:
  std::optional<foundation::URL> url_;
};

class IPMChangelogFetcherTest : public ::testing::Test {
 protected:
  using Outcome = toolkit::Result<std::vector<IPMChangelogItem>, IPMErrors>;

  Outcome load(std::optional<foundation::URL> url) {
    IPMChangelogFetcher fetcher(logger, std::make_shared<FixedURLBuilder>(std::move(url)));
    std::optional<Outcome> outcome;
    fetcher.loadChangelog()->finally(dispatch::DispatchQueue::main(),
                                     [&](Outcome result) { outcome = std::move(result); });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(Outcome::failure(IPMErrors::tooEarly()));
  }
  foundation::URL file(const std::string& name, const std::string& contents) {
    std::ofstream(folder + "/" + name) << contents;
    return foundation::URL::fileURLWithPath(folder + "/" + name);
  }

  testsupport::TempFolder temp_;
  std::string folder = temp_.path();
  std::shared_ptr<RecordingContentLogger> logger = std::make_shared<RecordingContentLogger>();
  testsupport::LoopbackHTTPServer server;
};

TEST_F(IPMChangelogFetcherTest, LoadsFromAFile) {
  auto url = file("changelog.json", "[" + release("3.0", "2024-03-01T10:00:00.000+0000") + "]");
  Outcome outcome = load(url);
  ASSERT_TRUE(outcome.isSuccess());
  EXPECT_EQ(outcome.get().at(0).version(), "3.0");
  ASSERT_FALSE(logger->lines().empty());
  EXPECT_EQ(logger->lines()[0].message, "Fetching IPM changelog from file " + url.absoluteString());
  EXPECT_EQ(logger->lines()[0].functionName, "fetchContent(fromFile:)");

  EXPECT_EQ(load(file("broken.json", "[{")).error(), IPMErrors::invalidData());
  EXPECT_EQ(load(foundation::URL::fileURLWithPath(folder + "/missing.json")).error(), IPMErrors::noContent());
  EXPECT_EQ(load(std::nullopt).error(), IPMErrors::invalidRequest());  // the URL builder's failure
}

TEST_F(IPMChangelogFetcherTest, LoadsFromTheWeb) {
  server.reply("/changelog", 200, "[" + release("4.0", "2024-03-01T10:00:00.000+0000") + "]", "application/json");
  server.reply("/gone", 404);
  server.reply("/garbage", 200, "<html>", "text/html");
  auto url = *foundation::URL::string(server.url("/changelog"));
  Outcome outcome = load(url);
  ASSERT_TRUE(outcome.isSuccess());
  EXPECT_EQ(outcome.get().at(0).version(), "4.0");
  EXPECT_EQ(logger->lines().at(0).message, "Fetching IPM changelog from web " + url.absoluteString());
  EXPECT_EQ(logger->lines().at(0).functionName, "fetchContent(fromWeb:)");
  EXPECT_EQ(load(*foundation::URL::string(server.url("/gone"))).error(), IPMErrors::noContent());
  EXPECT_EQ(load(*foundation::URL::string(server.url("/garbage"))).error(), IPMErrors::invalidData());
}

}  // namespace
}  // namespace ipmcontent
