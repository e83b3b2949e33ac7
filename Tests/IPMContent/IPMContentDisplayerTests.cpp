#include "IPMContent/Implementation/Content/IPMContentDisplayer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContent/Implementation/Content/IPMContentMetadataOperator.h"
#include "IPMContent/Implementation/Content/IPMContentMetadataValidator.h"
#include "IPMContentRoadSupport.h"
#include "IPMContentTestSupport.h"

namespace ipmcontent {
namespace {

using testing::context;
using testing::FixedDisplayers;
using testing::names;
using testing::RecordingCache;
using testing::RecordingCounters;
using testing::RecordingLogger;
using testing::RecordingTracking;
using testing::roadItem;
using testing::ScriptedDisplayer;
using testing::testURL;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Journal = std::shared_ptr<std::vector<std::string>>;

TEST(IPMContentMetadataValidatorTest, TheFirstOpinionDecides) {
  struct Case {
    std::vector<std::optional<bool>> votes;
    bool valid;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {{}, false, {}},
      {{std::nullopt, std::nullopt}, false, {"0: isValid A", "1: isValid A"}},
      {{std::nullopt, false}, false, {"0: isValid A", "1: isValid A"}},
      {{std::nullopt, true}, true, {"0: isValid A", "1: isValid A"}},
      {{false, true}, false, {"0: isValid A"}},
      {{true, false, std::nullopt}, true, {"0: isValid A"}},
  };
  for (const auto& c : cases) {
    auto journal = std::make_shared<std::vector<std::string>>();
    std::vector<std::shared_ptr<IPMContentMetadataDisplayer>> displayers;
    for (std::size_t i = 0; i < c.votes.size(); ++i) {
      displayers.push_back(std::make_shared<ScriptedDisplayer>(std::to_string(i), journal, c.votes[i]));
    }
    IPMContentMetadataValidator validator(std::make_shared<FixedDisplayers>(displayers));
    EXPECT_EQ(validator.isValid(roadItem("A")), c.valid) << c.votes.size() << " displayers";
    EXPECT_EQ(*journal, c.asked);
  }
}

class IPMContentDisplayerTest : public ::testing::Test {
 protected:
  IPMContentDisplayer makeDisplayer(std::vector<std::shared_ptr<IPMContentMetadataDisplayer>> displayers) {
    return IPMContentDisplayer(std::make_shared<FixedDisplayers>(std::move(displayers)), counters, cache, logger,
                               tracking);
  }

  Journal journal = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<RecordingCounters> counters = std::make_shared<RecordingCounters>();
  std::shared_ptr<RecordingCache> cache = std::make_shared<RecordingCache>();
  std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
  std::shared_ptr<RecordingTracking> tracking = std::make_shared<RecordingTracking>();
};

// Three items, two displayers: the first takes only "A", the second only "B", nobody takes "C".
TEST_F(IPMContentDisplayerTest, ItemsGoToTheFirstDisplayerThatTakesThem) {
  auto first = std::make_shared<ScriptedDisplayer>("first", journal, true, std::vector<std::string>{"A"});
  auto second = std::make_shared<ScriptedDisplayer>("second", journal, true, std::vector<std::string>{"B"});
  makeDisplayer({first, second}).display({roadItem("A"), roadItem("B"), roadItem("C")}, IPMContentPlacement::messages);

  EXPECT_THAT(*journal, ElementsAre("first: willDisplay messages", "second: willDisplay messages", "first: display A",
                                    "first: display B", "second: display B", "first: display C", "second: display C",
                                    "first: didDisplay messages", "second: didDisplay messages"));
  EXPECT_THAT(names(*first->storage()->operator[](IPMContentPlacement::messages)), ElementsAre("A"));
  EXPECT_THAT(names(*second->storage()->operator[](IPMContentPlacement::messages)), ElementsAre("B"));
  ASSERT_EQ(first->operators().size(), 1u);
  ASSERT_EQ(second->operators().size(), 1u);
  // Each taker's operator stands for its own item.
  second->operators()[0]->remove();
  first->operators()[0]->remove();
  EXPECT_THAT(cache->removed(), ElementsAre("B", "A"));
}

TEST_F(IPMContentDisplayerTest, AnEmptyListStillFramesTheOffer) {
  auto only = std::make_shared<ScriptedDisplayer>("only", journal);
  makeDisplayer({only}).display({}, IPMContentPlacement::dashboard);
  EXPECT_THAT(*journal, ElementsAre("only: willDisplay dashboard", "only: didDisplay dashboard"));
  makeDisplayer({}).display({roadItem("A")}, IPMContentPlacement::dashboard);  // nobody to take it
  EXPECT_EQ(journal->size(), 2u);
}

TEST_F(IPMContentDisplayerTest, ClearEmptiesThePlacementInEveryDisplayersStorage) {
  auto first = std::make_shared<ScriptedDisplayer>("first", journal);
  auto second = std::make_shared<ScriptedDisplayer>("second", journal);
  for (const auto& displayer : {first, second}) {
    displayer->concreteStorage()->impl(IPMContentPlacement::dashboard)->insert(context("d"), roadItem("d"));
    displayer->concreteStorage()->impl(IPMContentPlacement::messages)->insert(context("m"), roadItem("m"));
  }
  makeDisplayer({first, second}).clear(IPMContentPlacement::dashboard);
  for (const auto& displayer : {first, second}) {
    EXPECT_THAT(names(*(*displayer->storage())[IPMContentPlacement::dashboard]), IsEmpty());
    EXPECT_THAT(names(*(*displayer->storage())[IPMContentPlacement::messages]), ElementsAre("m"));
  }
}

class IPMContentMetadataOperatorTest : public IPMContentDisplayerTest {
 protected:
  IPMContentMetadataOperator makeOperator(IPMContentCounters itemCounters) {
    IPMContentEventTracking addresses;
    addresses.onView = {testURL("https://t.example/v1"), testURL("http://t.example/v2")};
    addresses.onAction = {testURL("https://t.example/a")};
    addresses.onClose = {testURL("javascript:alert(1)"), testURL("/relative"), testURL("file:///etc/passwd"),
                         testURL("HTTPS://t.example/c")};
    return IPMContentMetadataOperator(cache, counters,
                                      roadItem("A", 1, IPMContentPlacement::messages, std::move(itemCounters), addresses),
                                      logger, tracking);
  }
  static IPMContentCounter counter(std::string name) { return IPMContentCounter{std::move(name), 60, 1, std::nullopt}; }
};

TEST_F(IPMContentMetadataOperatorTest, ReportRecordsTheEventsCountersAndRequestsItsAddresses) {
  auto operator_ = makeOperator({{IPMContentEventTypes::view, {counter("v1"), counter("v2")}},
                                 {IPMContentEventTypes::download, {counter("d")}}});
  operator_.report(IPMContentEventTypes::download);
  EXPECT_THAT(tracking->requested(), IsEmpty());
  operator_.report(IPMContentEventTypes::view);
  EXPECT_THAT(tracking->requested(), ElementsAre("https://t.example/v1", "http://t.example/v2"));
  // No counters for the action: only its address.
  operator_.report(IPMContentEventTypes::action);
  EXPECT_THAT(tracking->requested().back(), "https://t.example/a");

  const auto recorded = counters->recorded();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].event, IPMContentEventTypes::download);
  EXPECT_THAT(recorded[0].names, ElementsAre("d"));
  EXPECT_EQ(recorded[1].event, IPMContentEventTypes::view);
  EXPECT_THAT(recorded[1].names, ElementsAre("v1", "v2"));
  EXPECT_THAT(logger->lines(), IsEmpty());
}

TEST_F(IPMContentMetadataOperatorTest, OnlyAbsoluteWebAddressesAreRequested) {
  makeOperator({}).report(IPMContentEventTypes::close);
  EXPECT_THAT(tracking->requested(), ElementsAre("HTTPS://t.example/c"));
  const auto lines = logger->lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, IPMLogLevel::warning);
  EXPECT_EQ(lines[0].functionName, "report(event:)");
  EXPECT_EQ(lines[0].message, "Tracking address skipped javascript:alert(1)");
  EXPECT_EQ(lines[2].message, "Tracking address skipped file:///etc/passwd");
  EXPECT_THAT(counters->recorded(), IsEmpty());
}

}  // namespace
}  // namespace ipmcontent
