// Merging a fresh read of the quarantine into the table's rows, beside the floor of a hash-set dedupe
// plus a stable sort over plain records; the per-detection reports of a delete at 100, 1,000 and 10,000
// rows, beside the same reports looked up in a hash map; and grouping the event log's rows by day,
// beside a walk over day boundaries computed beforehand.

#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>

#include "Mosaicore/Implementation/KOAPIModelWorkers/EventLog/EventLogModelWorker.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/Quarantine/QuarantineModelWorker.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/Simulator/SimulatedVirusScan.h"

namespace {

constexpr std::uint64_t kRows = 10'000;

// Detection ids `first` ... `first + count - 1` with dates spread over a year (a tenth undated).
template <class Make>
auto makeRows(std::uint64_t first, std::uint64_t count, Make make) {
  std::mt19937_64 random(first);
  std::vector<decltype(make(0, std::optional<double>()))> rows;
  for (std::uint64_t id = first; id < first + count; ++id) {
    std::optional<double> date;
    if (random() % 10 != 0) date = 1.7e9 + static_cast<double>(random() % 31'536'000);
    rows.push_back(make(id, date));
  }
  return rows;
}

// The table holds 10,000 rows; the read brings 10,000, half of them new.
void QuarantineMergeIntoTable(benchmark::State& state) {
  auto makeItem = [](std::uint64_t id, std::optional<double> date) {
    auto detection = std::make_shared<koapi::simulator::SimulatedDetection>(
        id, "object", std::nullopt, date ? std::optional(foundation::Date{*date}) : std::nullopt);
    return std::make_shared<mosaicore::QuarantineItem>(std::move(detection), 0);
  };
  const auto current = makeRows(0, kRows, makeItem);
  const auto loaded = makeRows(kRows / 2, kRows, makeItem);
  for (auto _ : state) {
    auto merged = mosaicore::mergeQuarantineItems(current, loaded);
    benchmark::DoNotOptimize(merged.data());
  }
}
BENCHMARK(QuarantineMergeIntoTable)->Unit(benchmark::kMicrosecond);

struct PlainRow {
  std::uint64_t id;
  double date;
};

void QuarantineMergeFloor(benchmark::State& state) {
  auto makePlain = [](std::uint64_t id, std::optional<double> date) {
    return std::make_shared<PlainRow>(PlainRow{id, date.value_or(-6.2e10)});
  };
  const auto current = makeRows(0, kRows, makePlain);
  const auto loaded = makeRows(kRows / 2, kRows, makePlain);
  for (auto _ : state) {
    std::vector<std::shared_ptr<PlainRow>> merged;
    merged.reserve(current.size() + loaded.size());
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(current.size() + loaded.size());
    for (const auto* list : {&current, &loaded}) {
      for (const auto& row : *list) {
        if (seen.insert(row->id).second) merged.push_back(row);
      }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a->date > b->date; });
    benchmark::DoNotOptimize(merged.data());
  }
}
BENCHMARK(QuarantineMergeFloor)->Unit(benchmark::kMicrosecond);

// ----- Action reports

// A back end that runs an action at once on the caller's thread: one report per detection, then the
// final one. It does nothing else, so what is measured is the handling of the reports.
class ReportingManager final : public koapi::KOAPIVirusScanManagerProtocol {
 public:
  std::optional<std::vector<std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>>> getAllDetectionsInChest()
      override {
    return std::nullopt;
  }
  std::optional<foundation::Number> getNumberOfItemsInChest() override { return std::nullopt; }
  void performWithAction(koapi::KOAPIDetectionActions,
                         std::vector<std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>> onDetections,
                         std::shared_ptr<koapi::KOAPIVirusDetectionRestoreOptionsProtocol>, foundation::UUID,
                         ActionCompletion completion) override {
    for (auto& detection : onDetections) {
      completion(std::move(detection), std::nullopt, koapi::KOAPIDetectionActionStates::processing);
    }
    completion(nullptr, std::nullopt, koapi::KOAPIDetectionActionStates::finished);
  }
  void cancelWithAction(foundation::UUID) override {}
  void sendToVirusLabAs(koapi::KOAPIDetectionSubmitTypes, std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>,
                        const std::string&, SubmitCompletion) override {}
  void insertIntoChest(const std::string&, const std::string&, std::shared_ptr<foundation::Object>,
                       std::optional<std::string>, bool, koapi::KOAPIEventLog::ActionSource) override {}
};

class ReportingFactory final : public koapi::KOAPIFactory {
 public:
  std::shared_ptr<koapi::KOAPIConfigManagerProtocol> createConfig() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIRansomwareManagerProtocol> createRansomwareManager() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIVirusScanManagerProtocol> createVSManager() override {
    return std::make_shared<ReportingManager>();
  }
  std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> createEventLogManager() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIUpdateManagerProtocol> createUpdateManager() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIXpcAuthenticatorProtocol> createXpcAuthenticator() override { return nullptr; }
};

std::vector<std::shared_ptr<mosaicore::QuarantineItem>> quarantineRows(std::int64_t count) {
  return makeRows(0, static_cast<std::uint64_t>(count), [](std::uint64_t id, std::optional<double> date) {
    auto detection = std::make_shared<koapi::simulator::SimulatedDetection>(
        id, "object", std::nullopt, date ? std::optional(foundation::Date{*date}) : std::nullopt);
    return std::make_shared<mosaicore::QuarantineItem>(std::move(detection), 0);
  });
}

void reportsPerRow(benchmark::State& state) {
  state.counters["per_row"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A delete of every row, its promise run to its end.
void QuarantineDeleteReports(benchmark::State& state) {
  koapi::KOAPIFactory::setSharedInstance(std::make_shared<ReportingFactory>());
  auto worker = mosaicore::QuarantineModelWorker::create();
  const auto rows = quarantineRows(state.range(0));
  for (auto _ : state) {
    bool done = false;
    worker->delete_(rows)->finally(nullptr, [&](auto) { done = true; });
    benchmark::DoNotOptimize(done);
  }
  worker.reset();
  koapi::KOAPIFactory::setSharedInstance(nullptr);
  reportsPerRow(state);
}
BENCHMARK(QuarantineDeleteReports)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The same back end and reports, each looked up in a hash map of the rows built per action.
void QuarantineDeleteReportsFloor(benchmark::State& state) {
  ReportingManager manager;
  const auto rows = quarantineRows(state.range(0));
  for (auto _ : state) {
    std::vector<std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>> detections;
    std::unordered_map<std::uint64_t, std::shared_ptr<mosaicore::QuarantineItem>> byId;
    detections.reserve(rows.size());
    byId.reserve(rows.size());
    for (const auto& row : rows) {
      detections.push_back(row->data);
      byId.try_emplace(row->detectionId(), row);
    }
    const foundation::UUID actionId;
    bool done = false;
    manager.performWithAction(koapi::KOAPIDetectionActions::delete_, std::move(detections), nullptr, actionId,
                              [&](auto detection, std::optional<foundation::NSError> error, auto) {
                                if (!detection) {
                                  done = true;
                                  return;
                                }
                                auto row = byId.find(detection->detectionId());
                                if (row == byId.end()) return;
                                toolkit::assign(row->second->lastAction(),
                                                mosaicore::QuarantineItem::LastActionInfo{
                                                    actionId, koapi::KOAPIDetectionActions::delete_, nullptr, error});
                              });
    benchmark::DoNotOptimize(done);
  }
  reportsPerRow(state);
}
BENCHMARK(QuarantineDeleteReportsFloor)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// ----- Day grouping

constexpr int kEvents = 100'000;
constexpr int kDays = 60;

class EventRow final : public mosaicore::EventLogItemProviding {
 public:
  explicit EventRow(foundation::Date date) : date_(date) {}
  bool matches(const std::string&) const override { return true; }
  mosaicore::EventLogCategory category() const override {
    return {mosaicore::EventLogCategoryGroups::security, "", mosaicore::ProductFeatureIdentifiers::scans};
  }
  std::string title() const override { return {}; }
  std::vector<std::shared_ptr<mosaicore::EventLogSearchableDetailItem>> details() const override { return {}; }
  foundation::Date date() const override { return date_; }

 private:
  foundation::Date date_;
};

struct EventFixture {
  foundation::Calendar calendar = *foundation::Calendar::gregorian("Europe/Vienna");
  foundation::Date now{1'711'900'000};  // 31 March 2024, after the change to summer time
  mosaicore::EventLogItems rows;

  EventFixture() {
    // Newest first, evenly over the last `kDays` days.
    const double span = kDays * 86'400.0;
    for (int i = 0; i < kEvents; ++i) {
      rows.push_back(std::make_shared<EventRow>(now.addingTimeInterval(-span * i / kEvents)));
    }
  }
};

void EventLogSplitByDay(benchmark::State& state) {
  EventFixture fixture;
  for (auto _ : state) {
    auto groups = mosaicore::split(fixture.rows, fixture.calendar, fixture.now);
    benchmark::DoNotOptimize(groups.data());
  }
}
BENCHMARK(EventLogSplitByDay)->Unit(benchmark::kMicrosecond);

void EventLogSplitFloor(benchmark::State& state) {
  EventFixture fixture;
  // The starts of the days, newest first, computed once.
  std::vector<foundation::Date> starts;
  foundation::Date start = fixture.calendar.startOfDay(fixture.now);
  for (int day = 0; day <= kDays + 1; ++day) {
    starts.push_back(start);
    start = fixture.calendar.startOfDay(*fixture.calendar.dateByAdding(foundation::CalendarComponent::day, -1, start));
  }
  for (auto _ : state) {
    std::vector<mosaicore::EventLogItems> groups;
    std::size_t day = 0;
    std::size_t open = starts.size();
    for (const auto& row : fixture.rows) {
      const foundation::Date date = row->date();
      while (day + 1 < starts.size() && date < starts[day]) ++day;
      if (day != open) {
        groups.emplace_back();
        open = day;
      }
      groups.back().push_back(row);
    }
    benchmark::DoNotOptimize(groups.data());
  }
}
BENCHMARK(EventLogSplitFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
