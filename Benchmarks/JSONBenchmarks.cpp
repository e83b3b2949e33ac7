// Reading a 10 KB JSON document with the strict reader (NUL check and depth limit included) beside a bare
// nlohmann parse of the same text, which checks neither.

#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"

namespace {

// A configuration-like document of about 10 KB: objects of settings with texts, numbers, Booleans,
// nulls and short arrays, nested a few levels.
const std::string& document() {
  static const std::string text = [] {
    nlohmann::json root = nlohmann::json::object();
    for (int section = 0; root.dump().size() < 10 * 1024; ++section) {
      nlohmann::json entries = nlohmann::json::array();
      for (int i = 0; i < 4; ++i) {
        entries.push_back({{"name", "entry-" + std::to_string(section) + "-" + std::to_string(i)},
                           {"enabled", i % 2 == 0},
                           {"weight", 0.25 * i + section},
                           {"retries", i * 3},
                           {"note", nullptr},
                           {"tags", {"alpha", "beta", "gamma"}}});
      }
      root["section" + std::to_string(section)] = {
          {"endpoint", "https://example.invalid/api/v2/section/" + std::to_string(section)},
          {"timeout", 30 + section},
          {"entries", entries}};
    }
    return root.dump(2);
  }();
  return text;
}

void ParseJSONStrict(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) benchmark::DoNotOptimize(foundation::parseJSON(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseJSONStrict);

void NlohmannParseBare(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text.begin(), text.end()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(NlohmannParseBare);

}  // namespace
