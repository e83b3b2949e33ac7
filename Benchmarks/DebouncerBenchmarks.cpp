// The debouncer in a burst beside the ways to do without it: a fresh delayed block per trigger on our
// queue, and one Asio timer moved on by each trigger.
//
//   BM_DebouncerBurst/*   100,000 triggers within the window, cost per trigger

#include <chrono>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include "Platform/Dispatch/Dispatch.h"
#include "ToolKit/ActionDebouncer.h"

namespace {

constexpr std::int64_t kBurst = 100'000;

// A long window: the burst ends well inside it, and the one run that comes out of it is cancelled.
void BM_DebouncerBurst_Mosaicore(benchmark::State& state) {
  auto queue = dispatch::DispatchQueue::create("bench.debouncer");
  auto debouncer = toolkit::ActionDebouncer::groupActions(3600.0, queue);
  std::int64_t runs = 0;
  for (auto _ : state) {
    queue->sync([&] {
      for (std::int64_t index = 0; index < kBurst; ++index) debouncer->execute([&runs] { ++runs; });
      debouncer->cancel();
    });
  }
  benchmark::DoNotOptimize(runs);
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.SetLabel("triggers");
}

// Without a debouncer: every trigger schedules a delayed block that only the latest lets through.
void BM_DebouncerBurst_BareAsyncAfter(benchmark::State& state) {
  auto queue = dispatch::DispatchQueue::create("bench.bareAsyncAfter");
  std::uint64_t latest = 0;
  for (auto _ : state) {
    queue->sync([&] {
      for (std::int64_t index = 0; index < kBurst; ++index) {
        std::uint64_t mine = ++latest;
        queue->asyncAfter(dispatch::DispatchTime::now() + 0.05,
                          [&latest, mine] { benchmark::DoNotOptimize(mine == latest); });
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.SetLabel("triggers");
}

// One timer, moved on by each trigger (moving it cancels the pending wait).
void BM_DebouncerBurst_AsioSteadyTimer(benchmark::State& state) {
  asio::io_context io(1);
  asio::steady_timer timer(io);
  std::int64_t runs = 0;
  for (auto _ : state) {
    for (std::int64_t index = 0; index < kBurst; ++index) {
      timer.expires_after(std::chrono::hours(1));
      timer.async_wait([&runs](const asio::error_code& error) {
        if (!error) ++runs;
      });
      if (index % 64 == 0) {
        io.restart();
        io.poll();  // the cancelled waits' handlers
      }
    }
    timer.cancel();
    io.restart();
    io.poll();
  }
  benchmark::DoNotOptimize(runs);
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.SetLabel("triggers");
}

}  // namespace

BENCHMARK(BM_DebouncerBurst_Mosaicore)->Name("BM_DebouncerBurst/Mosaicore")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebouncerBurst_BareAsyncAfter)->Name("BM_DebouncerBurst/BareAsyncAfter")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebouncerBurst_AsioSteadyTimer)->Name("BM_DebouncerBurst/AsioSteadyTimer")->Unit(benchmark::kMillisecond);
