// Notification-centre post cost as the number of observers grows: observers of the posted name beside
// a signal with as many slots, and observers of other names, which a post must not pay for.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/signals2.hpp>

#include "Platform/Foundation/NotificationCenter.h"

namespace {

const std::string kPosted = "BenchmarkShieldsConfigurationChangedNotification";

std::string otherName(int i) { return "BenchmarkOtherConfigurationChangedNotification." + std::to_string(i); }

// `matching` observers of the posted name and `others` of other names; every post is one call per match.
void NotificationPost(benchmark::State& state) {
  auto center = foundation::NotificationCenter::create();
  long calls = 0;
  for (int i = 0; i < state.range(1); ++i) {
    (void)center->addObserver(otherName(i), nullptr, nullptr, [&calls](const foundation::Notification&) { ++calls; });
  }
  for (int i = 0; i < state.range(0); ++i) {
    (void)center->addObserver(kPosted, nullptr, nullptr, [&calls](const foundation::Notification&) {
      ++calls;
      benchmark::DoNotOptimize(calls);
    });
  }
  const foundation::Notification notification{kPosted, nullptr, std::nullopt};
  for (auto _ : state) center->post(notification);
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(NotificationPost)
    ->ArgNames({"matching", "others"})
    ->Args({1, 0})
    ->Args({1, 100})
    ->Args({1, 10000})
    ->Args({0, 100})
    ->Args({100, 0});

// The peer: one emission to as many slots, each taking the notification.
void BoostSignals2Post(benchmark::State& state) {
  boost::signals2::signal<void(const foundation::Notification&)> signal;
  long calls = 0;
  for (int i = 0; i < state.range(0); ++i) {
    signal.connect([&calls](const foundation::Notification&) {
      ++calls;
      benchmark::DoNotOptimize(calls);
    });
  }
  const foundation::Notification notification{kPosted, nullptr, std::nullopt};
  for (auto _ : state) signal(notification);
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BoostSignals2Post)->ArgName("slots")->Arg(1)->Arg(100);

}  // namespace
