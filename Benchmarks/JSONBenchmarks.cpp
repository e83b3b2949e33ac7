// Reading JSON documents of 10 KB, 100 KB and 1 MB with the strict reader (NUL refusal, UTF-8 check and
// depth limit included) beside a bare nlohmann parse of the same text, which checks neither NUL nor depth:
// the floor. The argument is the document's size in KiB.

#include <cstddef>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"

namespace {

// A configuration-like document of about `kib` KiB: objects of settings with texts, numbers, Booleans,
// nulls and short arrays, nested a few levels.
const std::string& document(std::size_t kib) {
  static std::map<std::size_t, std::string> texts;
  auto& text = texts[kib];
  if (!text.empty()) return text;
  nlohmann::json root = nlohmann::json::object();
  std::size_t size = 0;
  for (int section = 0; size < kib * 1024; ++section) {
    nlohmann::json entries = nlohmann::json::array();
    for (int i = 0; i < 4; ++i) {
      entries.push_back({{"name", "entry-" + std::to_string(section) + "-" + std::to_string(i)},
                         {"enabled", i % 2 == 0},
                         {"weight", 0.25 * i + section},
                         {"retries", i * 3},
                         {"note", nullptr},
                         {"tags", {"alpha", "beta", "gamma"}}});
    }
    nlohmann::json entry = {{"endpoint", "https://example.invalid/api/v2/section/" + std::to_string(section)},
                            {"timeout", 30 + section},
                            {"entries", entries}};
    size += entry.dump(2).size() + 24;
    root["section" + std::to_string(section)] = std::move(entry);
  }
  text = root.dump(2);
  return text;
}

void ParseJSONStrict(benchmark::State& state) {
  const std::string& text = document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(foundation::parseJSON(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseJSONStrict)->Arg(10)->Arg(100)->Arg(1024);

void NlohmannParseBare(benchmark::State& state) {
  const std::string& text = document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text.begin(), text.end()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(NlohmannParseBare)->Arg(10)->Arg(100)->Arg(1024);

}  // namespace
