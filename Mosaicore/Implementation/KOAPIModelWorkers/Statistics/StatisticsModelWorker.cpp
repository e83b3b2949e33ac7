#include "Mosaicore/Implementation/KOAPIModelWorkers/Statistics/StatisticsModelWorker.h"

#include "Mosaicore/Implementation/Formatters/ByteCountFormatter.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/EventLog/Detail/EventLogManager.h"
#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/JSON.h"

namespace mosaicore {

// ----- ActivityCountBytes

ActivityCountBytes& ActivityCountBytes::operator+=(const koapi::KOAPIActivityCountBytesProtocol& other) {
  std::int64_t items = 0;
  std::int64_t bytes = 0;
  if (__builtin_add_overflow(items_, other.items(), &items) || __builtin_add_overflow(bytes_, other.bytes(), &bytes)) {
    return *this;
  }
  items_ = items;
  bytes_ = bytes;
  return *this;
}

ActivityCountBytes& ActivityCountBytes::operator-=(const koapi::KOAPIActivityCountBytesProtocol& other) {
  std::int64_t items = 0;
  std::int64_t bytes = 0;
  if (__builtin_sub_overflow(items_, other.items(), &items) || __builtin_sub_overflow(bytes_, other.bytes(), &bytes)) {
    return *this;
  }
  items_ = items < 0 ? 0 : items;
  bytes_ = bytes < 0 ? 0 : bytes;
  return *this;
}

std::string ActivityCountBytes::debugDescription() const {
  // A formatter of its own: the shared one's settings belong to its other users.
  ByteCountFormatter formatter;
  formatter.setIncludesUnit(true);
  formatter.setAllowedUnits(ByteCountFormatter::Units::useAll);
  return "(" + std::to_string(items_) + ", " + formatter.string(bytes_) + ")";
}

void to_json(nlohmann::json& json, const ActivityCountBytes& count) {
  json = nlohmann::json{{"items", count.items_}, {"bytes", count.bytes_}};
}

void from_json(const nlohmann::json& json, ActivityCountBytes& count) {
  std::int64_t items = foundation::json::requireInt<std::int64_t>(json, "items");
  std::int64_t bytes = foundation::json::requireInt<std::int64_t>(json, "bytes");
  count.items_ = items;
  count.bytes_ = bytes;
}

// ----- StatisticsModelWorker

std::shared_ptr<StatisticsModelWorker::StatisticsPromise> StatisticsModelWorker::loadShieldStatistics(
    ActivityPeriod period, std::int64_t count) {
  auto frame = period == ActivityPeriod::total
                   ? std::make_shared<ActivityFrameSpec>(koapi::KOAPIEventLogActivityFrameUnits::all, 0)
                   : std::make_shared<ActivityFrameSpec>(koapi::KOAPIEventLogActivityFrameUnits::day, 30);
  return loadShieldStatistics(std::move(frame), 0, count);
}

std::shared_ptr<StatisticsModelWorker::StatisticsPromise> StatisticsModelWorker::loadShieldStatistics(
    std::shared_ptr<ActivityFrameSpec> timeFrame, std::int64_t skip, std::int64_t count) {
  using Outcome = StatisticsPromise::ResultType;
  return StatisticsPromise::async(
      [timeFrame = std::move(timeFrame), skip, count](StatisticsPromise::Completion&& completion) {
        auto manager = detail::eventLogManager();
        if (!manager || skip < 0 || count < 0) {
          completion(Outcome::failure(nserror(KOErrorCodes::operationFailed)));
          return;
        }
        koapi::KOAPIRange range{static_cast<std::uint64_t>(skip), static_cast<std::uint64_t>(count)};
        manager->loadActivityDataWithFrame(
            timeFrame, range,
            [completion = std::move(completion)](std::shared_ptr<koapi::KOAPIEventLogActivityDataProtocol> data,
                                                 std::optional<foundation::NSError> error) {
              detail::settleWithAnswer(completion, data, error, [](const auto& value) { return value; });
            });
      });
}

std::shared_ptr<StatisticsModelWorker::SubmitPromise> StatisticsModelWorker::Submit(
    std::shared_ptr<ActivityReport> activity) {
  using Outcome = SubmitPromise::ResultType;
  return SubmitPromise::onQueue(dispatch::DispatchQueue::global(dispatch::QoS::background),
                                [activity = std::move(activity)](SubmitPromise::Completion&& completion) {
                                  auto manager = detail::eventLogManager();
                                  if (!manager) {
                                    completion(Outcome::failure(nserror(KOErrorCodes::operationFailed)));
                                    return;
                                  }
                                  try {
                                    manager->reportActivity(activity);
                                  } catch (const foundation::Error& error) {
                                    completion(Outcome::failure(error.nsError()));
                                    return;
                                  }
                                  completion(Outcome::success());
                                });
}

}  // namespace mosaicore
