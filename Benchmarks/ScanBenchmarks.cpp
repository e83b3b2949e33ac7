// Scan vocabulary: reading a Boolean scan preference beside a bare hash-map look-up of the same key,
// and reading a scheduled task's context string beside a bare split with `from_chars`.

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include <benchmark/benchmark.h>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Mosaicore/ScanPreferencesSettings.h"
#include "Mosaicore/ScheduledParser/ScheduledInfoParser.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

// The standard user defaults on a file of a temporary folder, removed afterwards.
class TemporaryDefaults {
 public:
  TemporaryDefaults() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaicore-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    foundation::UserDefaults::resetStandardForTesting(folder_ + "/UserDefaults.json");
  }
  ~TemporaryDefaults() {
    foundation::UserDefaults::resetStandardForTesting(std::nullopt);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::string folder_;
};

// `reportPups` of the deep scan, registered for every kind and, with `stored`, also written.
void ScanPreferenceBoolRead(benchmark::State& state) {
  TemporaryDefaults defaults;
  for (auto type : {mosaicore::ScanType::mac, mosaicore::ScanType::folder, mosaicore::ScanType::removables,
                    mosaicore::ScanType::smart, mosaicore::ScanType::quick}) {
    (void)mosaicore::ScanPreferencesStorage::LoadPreferences(type);
  }
  auto preferences = mosaicore::ScanPreferencesStorage::LoadPreferences(mosaicore::ScanType::deep);
  if (state.range(0)) preferences->setReportPups(false);
  for (auto _ : state) benchmark::DoNotOptimize(preferences->reportPups());
}
BENCHMARK(ScanPreferenceBoolRead)->ArgName("stored")->Arg(0)->Arg(1);

// The peer: one look-up of the same key in a hash map holding as many keys as the store.
void HashMapBoolRead(benchmark::State& state) {
  std::unordered_map<std::string, bool> map;
  for (const char* prefix : {"MacScan", "FullSystemScan", "CustomScan", "RemovableScan", "SmartScan", "QuickScan"}) {
    for (const char* setting : {"ReportPup", "ReportTools", "ScanWholeFiles", "ScanTimeMachine", "ScanArchives",
                                "ScanExclusions", "ScanRemovableVolumes", "ScanNetworkVolumes"}) {
      map[std::string(prefix) + setting] = true;
    }
  }
  const std::string key = "FullSystemScanReportPup";
  for (auto _ : state) {
    auto found = map.find(key);
    benchmark::DoNotOptimize(found != map.end() && found->second);
  }
}
BENCHMARK(HashMapBoolRead);

const std::string kContext = "1.0:4242:smartScan:weekly:home";

void ParseContextData(benchmark::State& state) {
  auto logger = mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::Scanning);
  for (auto _ : state) benchmark::DoNotOptimize(mosaicore::ScheduledInfoParser::parse(kContext, *logger));
}
BENCHMARK(ParseContextData);

// The peer: the same fields by hand, with the same result (a number, a type and the custom string).
void SplitAndFromChars(benchmark::State& state) {
  for (auto _ : state) {
    std::string_view rest = kContext;
    auto first = rest.find(':');
    std::string_view version = rest.substr(0, first);
    rest.remove_prefix(first + 1);
    auto second = rest.find(':');
    std::string_view user = rest.substr(0, second);
    rest.remove_prefix(second + 1);
    auto third = rest.find(':');
    std::string_view type = rest.substr(0, third);
    std::string custom = third == std::string_view::npos ? std::string() : std::string(rest.substr(third + 1));
    double number = 0;
    std::from_chars(version.data(), version.data() + version.size(), number);
    std::int64_t userId = 0;
    std::from_chars(user.data(), user.data() + user.size(), userId);
    mosaicore::ScheduledScanInfoType scanType{std::string(type)};
    bool known = std::find(mosaicore::ScheduledScanInfoType::all.begin(), mosaicore::ScheduledScanInfoType::all.end(),
                           scanType) != mosaicore::ScheduledScanInfoType::all.end();
    benchmark::DoNotOptimize(number);
    benchmark::DoNotOptimize(userId);
    benchmark::DoNotOptimize(known);
    benchmark::DoNotOptimize(custom);
  }
}
BENCHMARK(SplitAndFromChars);

}  // namespace
