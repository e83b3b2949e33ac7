/*
 * Checks how activity statistics are requested, read back and submitted, and how the pair of item
 * and byte counts behaves in arithmetic and JSON. The tests built on the back-end fixture run each
 * promise to its end and then look at its result or at the text of the last call received. Periods
 * become a frame and a range on the way out, and the answer comes back as a list of frames.
 * Missing answers, refused ranges and an absent factory must all end as failures of the promise.
 * The tests of the pair need no back end.
 */
#include "Mosaicore/Implementation/KOAPIModelWorkers/Statistics/StatisticsModelWorker.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Platform/Foundation/JSON.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Tests/Mosaicore/QuarantineEventLog/QuarantineEventLogTestSupport.h"

namespace {

using mosaicore::ActivityCountBytes;
using mosaicore::ActivityFrameSpec;
using mosaicore::StatisticsModelWorker;
using Period = StatisticsModelWorker::ActivityPeriod;

class StatisticsTest : public qtest::BackEndTest {
 protected:
  // Describes the latest call of whatever kind, so it has to be read right after the request, and
  // at least one call must have been made.
  std::string lastRequest() const { return backEnd->receivedCalls().back().details; }
};

TEST_F(StatisticsTest, PeriodsBecomeFramesAndRanges) {
  struct Case {
    Period period;
    std::int64_t count;
    const char* request;
  };
  // The second argument is the length of the range, which starts at 0 for a period; it does not
  // change the frame. Five frames of `last30days` thus give count=30 and range=0+5, while `total`
  // sends a frame count of 0.
  for (const Case& c : {Case{Period::last30days, 5, "unit=0 count=30 range=0+5"},
                        Case{Period::total, 10, "unit=3 count=0 range=0+10"}}) {
    EXPECT_TRUE(qtest::run(StatisticsModelWorker::loadShieldStatistics(c.period, c.count)).result.isSuccess());
    EXPECT_EQ(lastRequest(), c.request);
  }
  // A caller's own frame passes through unchanged, and here the range can start later: skip 3 and
  // count 4 become 3+4.
  auto frame = std::make_shared<ActivityFrameSpec>(koapi::KOAPIEventLogActivityFrameUnits::week, 2);
  qtest::run(StatisticsModelWorker::loadShieldStatistics(frame, 3, 4));
  EXPECT_EQ(lastRequest(), "unit=1 count=2 range=3+4");
}

TEST_F(StatisticsTest, CountsPerPeriod) {
  foundation::Date now = foundation::Date::now();
  // One day ago falls into the newest 30-day frame and 40 days ago into the one before it, so the
  // two records land in different frames. `total` puts them together: 2 + 5 items and 100 + 1000
  // bytes.
  backEnd->eventLog().recordActivity(now.addingTimeInterval(-86400), 2, 100);
  backEnd->eventLog().recordActivity(now.addingTimeInterval(-40 * 86400), 5, 1000);

  auto frames = qtest::run(StatisticsModelWorker::loadShieldStatistics(Period::last30days, 2));
  ASSERT_TRUE(frames.result.isSuccess());
  EXPECT_FALSE(frames.onMainThread);
  auto last30 = (*frames.result.ifSuccess())->frames();
  ASSERT_EQ(last30.size(), 2U);
  EXPECT_EQ(last30[0]->items(), 2);
  EXPECT_EQ(last30[1]->bytes(), 1000);

  auto total = qtest::run(StatisticsModelWorker::loadShieldStatistics(Period::total, 1)).result.value()->frames();
  ASSERT_EQ(total.size(), 1U);
  EXPECT_EQ(total[0]->items(), 7);
  EXPECT_EQ(total[0]->bytes(), 1100);
}

TEST_F(StatisticsTest, FailuresOfTheRequest) {
  auto frame = std::make_shared<ActivityFrameSpec>(koapi::KOAPIEventLogActivityFrameUnits::day, 1);
  // A negative range is refused before the back end is asked.
  for (auto [skip, count] : {std::pair{-1, 1}, std::pair{0, -1}}) {
    // Each pair has one negative value, so the skip and the count are both shown to be checked.
    auto refused = qtest::run(StatisticsModelWorker::loadShieldStatistics(frame, skip, count));
    ASSERT_TRUE(refused.result.isFailure());
    EXPECT_TRUE(qtest::isCode1(*refused.result.ifFailure()));
  }
  EXPECT_EQ(backEnd->callCount("loadActivityDataWithFrame"), 0U);

  backEnd->failNextCall("loadActivityDataWithFrame", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::notSupported));
  auto failed = qtest::run(StatisticsModelWorker::loadShieldStatistics(Period::total, 1));
  EXPECT_TRUE(qtest::isApiError(*failed.result.ifFailure(), koapi::KOAPIErrorCodes::notSupported));

  // An answer with neither data nor an error becomes a code 1 failure, so the promise does not
  // stay open.
  backEnd->answerNextCallEmpty("loadActivityDataWithFrame");
  EXPECT_TRUE(
      qtest::isCode1(*qtest::run(StatisticsModelWorker::loadShieldStatistics(Period::total, 1)).result.ifFailure()));

  koapi::KOAPIFactory::setSharedInstance(
      std::make_shared<qtest::SingleManagerFactory>(std::make_shared<qtest::BothAnswersEventLogManager>()));
  // Done after the factory is replaced, so that the next request gets its manager from the new
  // factory.
  mosaicore::detail::resetEventLogManagerForTesting();
  auto both = qtest::run(StatisticsModelWorker::loadShieldStatistics(Period::last30days, 5));
  EXPECT_TRUE(qtest::isApiError(*both.result.ifFailure(), koapi::KOAPIErrorCodes::busy));
}

// Implements both protocols with one pair of numbers, so the same class can fill the first and the
// last place of a report. Each override serves both bases.
class ToolActivity final : public koapi::KOAPIDiskCleanerActivityProtocol,
                           public koapi::KOAPIAppUninstallerActivityProtocol {
 public:
  ToolActivity(std::int64_t items, std::int64_t bytes) : items_(items), bytes_(bytes) {}
  std::int64_t items() const override { return items_; }
  void setItems(std::int64_t items) override { items_ = items; }
  std::int64_t bytes() const override { return bytes_; }
  void setBytes(std::int64_t bytes) override { bytes_ = bytes; }

 private:
  std::int64_t items_;
  std::int64_t bytes_;
};

TEST_F(StatisticsTest, SubmittedActivityIsCounted) {
  // Two of the six places are filled and the rest are null, which add nothing: 3 + 1 items and 300
  // + 50 bytes are counted.
  auto report = std::make_shared<mosaicore::ActivityReport>(std::make_shared<ToolActivity>(3, 300), nullptr, nullptr,
                                                            nullptr, nullptr, std::make_shared<ToolActivity>(1, 50));
  auto submitted = qtest::run(StatisticsModelWorker::Submit(report));
  ASSERT_TRUE(submitted.result.isSuccess());
  EXPECT_FALSE(submitted.onMainThread);
  auto total = qtest::run(StatisticsModelWorker::loadShieldStatistics(Period::total, 1)).result.value()->frames();
  ASSERT_EQ(total.size(), 1U);
  EXPECT_EQ(total[0]->items(), 4);
  EXPECT_EQ(total[0]->bytes(), 350);

  backEnd->failNextCall("reportActivity", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::permissionDenied));
  auto refused = qtest::run(StatisticsModelWorker::Submit(report));
  EXPECT_TRUE(qtest::isApiError(*refused.result.ifFailure(), koapi::KOAPIErrorCodes::permissionDenied));

  // With no factory there is no manager to ask. Submitting and loading must both fail with code 1
  // instead of using a null manager.
  koapi::KOAPIFactory::setSharedInstance(nullptr);
  mosaicore::detail::resetEventLogManagerForTesting();
  EXPECT_TRUE(qtest::isCode1(*qtest::run(StatisticsModelWorker::Submit(report)).result.ifFailure()));
  EXPECT_TRUE(
      qtest::isCode1(*qtest::run(StatisticsModelWorker::loadShieldStatistics(Period::total, 1)).result.ifFailure()));
}

TEST(ActivityCountBytesTest, ArithmeticKeepsBothFieldsTogether) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // `left` is changed in place by `right`; `items` and `bytes` are what it must hold afterwards.
  struct Case {
    ActivityCountBytes left;
    ActivityCountBytes right;
    bool add;
    std::int64_t items;
    std::int64_t bytes;
  };
  // An overflow in one field leaves both untouched, so the pair never mixes old and new values.
  // The rise to 0 is for differences that fit: 3 - 5 gives 0 beside 400 - 100 = 300. In the last
  // row -5 minus the maximum lies below the minimum, so -5 stays as it was.
  const Case cases[] = {
      {{1, 10}, {2, 20}, true, 3, 30},     {{kMax, 10}, {1, 20}, true, kMax, 10},  // items overflow: nothing changes
      {{1, kMax}, {1, 1}, true, 1, kMax},                                          // bytes overflow: items stay too
      {{3, 400}, {5, 100}, false, 0, 300},  // a negative difference is raised to 0
      {{kMin, 5}, {1, 1}, false, kMin, 5},  // overflow below: nothing changes
      {{-5, 0}, {kMax, 0}, false, -5, 0},
  };
  // Taken by copy because the compound operators change `left` and the table is const.
  for (Case c : cases) {
    if (c.add) {
      c.left += c.right;
    } else {
      c.left -= c.right;
    }
    EXPECT_EQ(c.left.items(), c.items);
    EXPECT_EQ(c.left.bytes(), c.bytes);
  }
}

TEST(ActivityCountBytesTest, JSONAndDescription) {
  // An unknown key is ignored when reading and is not written out again, as the comparison below
  // shows.
  ActivityCountBytes decoded = foundation::parseJSON(R"({"items": 3, "bytes": 1500000, "extra": true})")
                                   .get<ActivityCountBytes>();
  EXPECT_EQ(decoded.items(), 3);
  EXPECT_EQ(decoded.bytes(), 1500000);
  EXPECT_EQ(nlohmann::json(decoded), nlohmann::json::parse(R"({"items": 3, "bytes": 1500000})"));
  EXPECT_EQ(decoded.debugDescription(), "(3, 1.5 MB)");
  // In turn: a missing field, a number given as a string, a fraction and a boolean. None of them
  // is converted to an integer.
  for (const char* bad : {R"({"items": 3})", R"({"items": 3, "bytes": "1"})", R"({"items": 1.5, "bytes": 1})",
                          R"({"items": true, "bytes": 1})"}) {
    EXPECT_THROW(foundation::parseJSON(bad).get<ActivityCountBytes>(), foundation::JSONError) << bad;
  }
}

}  // namespace
