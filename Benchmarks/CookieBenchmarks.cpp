// The cookie store and the view counters kept in it, at three sizes each, beside floors that do the same
// work on a plain std::map: storing cookies (new ones, then each again as a replacement), a burst of
// changes written to the store's file (one atomic write of the same document as the floor), recording
// a view for N counters, and choosing items whose counters are seeded from N cookies.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>

#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/JSON.h"

namespace {

using foundation::Date;
using foundation::HTTPCookie;
namespace HTTPCookiePropertyKey = foundation::HTTPCookiePropertyKey;
using foundation::HTTPCookieStorage;
using namespace ipmcontent;

constexpr double kNow = 1.7e9;

std::vector<HTTPCookie> makeCookies(std::int64_t count) {
  std::vector<HTTPCookie> cookies;
  cookies.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    cookies.push_back(*HTTPCookie::cookie({{HTTPCookiePropertyKey::name, "session_" + std::to_string(i)},
                                           {HTTPCookiePropertyKey::value, "v" + std::to_string(i * 7919)},
                                           {HTTPCookiePropertyKey::domain, i % 2 ? "a.example" : "b.example"},
                                           {HTTPCookiePropertyKey::path, "/"},
                                           {HTTPCookiePropertyKey::maximumAge, "86400"}},
                                          Date{kNow}));
  }
  return cookies;
}

// Every cookie stored, then every one stored again (a replacement), in an in-memory store.
void BM_CookieStoreSet(benchmark::State& state) {
  const auto cookies = makeCookies(state.range(0));
  for (auto _ : state) {
    auto store = HTTPCookieStorage::create(std::nullopt, [] { return Date{kNow}; });
    for (const auto& cookie : cookies) store->setCookie(cookie);
    for (const auto& cookie : cookies) store->setCookie(cookie);
    benchmark::DoNotOptimize(store.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_CookieStoreSet)->Arg(100)->Arg(1000)->Arg(10000);

// The floor: a std::map keyed by name, domain and path.
void BM_CookieMapSetFloor(benchmark::State& state) {
  const auto cookies = makeCookies(state.range(0));
  for (auto _ : state) {
    std::map<std::tuple<std::string, std::string, std::string>, HTTPCookie> map;
    for (const auto& cookie : cookies) map.insert_or_assign({cookie.name(), cookie.domain(), cookie.path()}, cookie);
    for (const auto& cookie : cookies) map.insert_or_assign({cookie.name(), cookie.domain(), cookie.path()}, cookie);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_CookieMapSetFloor)->Arg(100)->Arg(1000)->Arg(10000);

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaicore-cookie-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A burst of N changes to a file-backed store and the flush that follows: one write of the file.
void BM_CookieStoreBurstToFile(benchmark::State& state) {
  TemporaryFolder folder;
  const auto cookies = makeCookies(state.range(0));
  auto store = HTTPCookieStorage::create(folder.path() + "/Cookies.json", [] { return Date{kNow}; });
  for (auto _ : state) {
    for (const auto& cookie : cookies) store->setCookie(cookie);
    store->flush();
    state.PauseTiming();
    for (const auto& cookie : cookies) store->deleteCookie(cookie);
    store->flush();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CookieStoreBurstToFile)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The floor: the same document encoded and written atomically once, over the file the store's burst
// finds (the empty document its untimed deletions leave).
void BM_CookieFileWriteFloor(benchmark::State& state) {
  TemporaryFolder folder;
  const auto cookies = makeCookies(state.range(0));
  const std::string path = folder.path() + "/Cookies.json";
  for (auto _ : state) {
    nlohmann::json document = nlohmann::json::array();
    for (const auto& cookie : cookies) document.push_back(cookie);
    foundation::writeFileAtomically(path, foundation::serializeJSON(document), 0600);
    state.PauseTiming();
    foundation::writeFileAtomically(path, foundation::serializeJSON(nlohmann::json::array()), 0600);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CookieFileWriteFloor)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

class SilentLogger final : public IPMLogger {
 public:
  void log(IPMLogLevel, std::string_view, std::string_view, int, IPMLogMessage) override {}
};

class Clock final : public IPMContentTimeProviderProtocol {
 public:
  double currentTime() const override { return now; }
  double now = kNow;
};

class AcceptAll final : public IPMContentMetadataValidating {
 public:
  bool isValid(const IPMContentMetadata&) const override { return true; }
};

std::vector<IPMContentCounter> makeCounters(std::int64_t count) {
  std::vector<IPMContentCounter> counters;
  for (std::int64_t i = 0; i < count; ++i) counters.push_back({"counter" + std::to_string(i), 5, 100, std::nullopt});
  return counters;
}

// A manager on an in-memory store that holds 1,000 unrelated cookies, and N counters of 5 seconds.
struct CounterSetUp {
  explicit CounterSetUp(std::int64_t count) : counters(makeCounters(count)) {
    for (const auto& cookie : makeCookies(1000)) store->setCookie(cookie);
  }
  std::shared_ptr<Clock> clock = std::make_shared<Clock>();
  std::shared_ptr<HTTPCookieStorage> store = HTTPCookieStorage::create(std::nullopt,
                                                                       [clock = clock] { return Date{clock->now}; });
  IPMContentCounterCookiesManager manager{std::make_shared<SilentLogger>(), clock, store};
  std::vector<IPMContentCounter> counters;
};

// A view recorded for N counters at once, each keeping the views of its last 5 seconds, beside 1,000
// unrelated cookies.
void BM_CounterRecord(benchmark::State& state) {
  CounterSetUp setUp(state.range(0));
  auto& [clock, store, manager, counters] = setUp;
  for (auto _ : state) {
    clock->now += 1;
    manager.recordCounterEvent(IPMContentEventTypes::view, counters);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CounterRecord)->Arg(10)->Arg(100)->Arg(1000);

// The floor: the same cookies made and kept in a std::map by name.
void BM_CounterRecordMapFloor(benchmark::State& state) {
  double now = kNow;
  std::map<std::string, HTTPCookie> map;
  const auto counters = makeCounters(state.range(0));
  for (auto _ : state) {
    now += 1;
    for (const auto& counter : counters) {
      std::string name = IPMContentCounterCookiesManager::cookieName(IPMContentEventTypes::view, counter);
      std::string value;
      if (auto found = map.find(name); found != map.end()) {
        for (double time : IPMContentCounterCookiesManager::times(found->second.value())) {
          if (time >= now - counter.age) value += std::to_string(static_cast<std::int64_t>(time)) + ",";
        }
      }
      value += std::to_string(static_cast<std::int64_t>(now));
      auto cookie = HTTPCookie::cookie({{HTTPCookiePropertyKey::name, name},
                                        {HTTPCookiePropertyKey::value, value},
                                        {HTTPCookiePropertyKey::version, "1"},
                                        {HTTPCookiePropertyKey::domain, "dont-send-by-default"},
                                        {HTTPCookiePropertyKey::path, "/"},
                                        {HTTPCookiePropertyKey::maximumAge, "5"}},
                                       Date{now});
      map.insert_or_assign(std::move(name), std::move(*cookie));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CounterRecordMapFloor)->Arg(10)->Arg(100)->Arg(1000);

std::vector<IPMContentMetadata> makeItems(const std::vector<IPMContentCounter>& counters) {
  std::vector<IPMContentMetadata> items;
  for (std::size_t i = 0; i < counters.size(); ++i) {
    items.emplace_back("item" + std::to_string(i), IPMContentPlacement::dashboard, IPMContentCategories::general,
                       static_cast<std::int32_t>(counters.size() - i), std::nullopt, std::nullopt, std::nullopt,
                       IPMContentTitle("Title", IPMContentHighlight::ok), "Text",
                       IPMContentAction("Go", IPMContentColorSchemes::primary, "fn", {}), false,
                       IPMContentEventTracking{}, IPMContentCounters{{IPMContentEventTypes::view, {counters[i]}}});
  }
  return items;
}

// Choosing among N items, one view counter each, whose cookies hold a few views, beside 1,000 unrelated
// cookies.
void BM_CounterEvaluate(benchmark::State& state) {
  CounterSetUp setUp(state.range(0));
  auto& [clock, store, manager, counters] = setUp;
  for (int i = 0; i < 3; ++i) {
    clock->now += 1;
    manager.recordCounterEvent(IPMContentEventTypes::view, counters);
  }
  const auto items = makeItems(counters);
  AcceptAll validator;
  for (auto _ : state) {
    auto chosen = manager.evaluate(items, IPMContentPlacement::dashboard, validator);
    benchmark::DoNotOptimize(chosen.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CounterEvaluate)->Arg(10)->Arg(100)->Arg(1000);

// The floor: the counts seeded from a std::map of cookie values by name, the items sorted by priority
// and the first two taken.
void BM_CounterEvaluateMapFloor(benchmark::State& state) {
  const auto counters = makeCounters(state.range(0));
  const double now = kNow + 3;
  std::map<std::string, std::string> values;
  for (const auto& counter : counters) {
    values[IPMContentCounterCookiesManager::cookieName(IPMContentEventTypes::view, counter)] =
        std::to_string(static_cast<std::int64_t>(kNow + 1)) + "," +
        std::to_string(static_cast<std::int64_t>(kNow + 2)) + "," + std::to_string(static_cast<std::int64_t>(kNow + 3));
  }
  const auto items = makeItems(counters);
  AcceptAll validator;
  for (auto _ : state) {
    std::map<std::string, std::int64_t> counts;
    for (const auto& item : items) {
      for (const auto& [event, list] : item.counters()) {
        for (const auto& counter : list) {
          std::string name = IPMContentCounterCookiesManager::cookieName(event, counter);
          std::int64_t count = 0;
          if (auto found = values.find(name); found != values.end()) {
            for (double time : IPMContentCounterCookiesManager::times(found->second))
              count += time >= now - counter.age;
          }
          counts[std::move(name)] = count;
        }
      }
    }
    std::vector<const IPMContentMetadata*> sorted;
    for (const auto& item : items) sorted.push_back(&item);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->priority() < b->priority(); });
    std::vector<IPMContentMetadata> chosen;
    for (const auto* item : sorted) {
      if (!validator.isValid(*item)) continue;
      chosen.push_back(*item);
      if (chosen.size() == 2) break;
    }
    benchmark::DoNotOptimize(chosen.data());
    benchmark::DoNotOptimize(counts.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CounterEvaluateMapFloor)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
