// Promises beside their peers. Each iteration builds the chain and runs it to its outcome.
//
//   BM_PromiseOneThenMap / BM_BoostFutureOneThen / BM_StdFunctionOneStep
//       a resolved promise with one mapping step; the floor makes the same two calls through std::function
//   BM_PromiseTenThenMaps / BM_BoostFutureTenThens / BM_StdFunctionTenSteps
//       ten mapping steps without queues
//   BM_PromiseLongChain / BM_BoostFutureLongChain
//       mapping chains of 10, 100 and 10,000 links: the cost of a link should not grow with the chain
//   BM_PromiseTenQueueHops / BM_AsioTenStrandHops
//       ten steps that each hop through a serial queue, against ten raw completion handlers posted through
//       a strand of an io_context run by one thread

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <boost/thread/future.hpp>

#include "Benchmarks/BenchmarkSupport.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "ToolKit/Promise.h"

namespace {

using IntPromise = toolkit::Promise<int, foundation::NSError>;
using IntResult = toolkit::Result<int, foundation::NSError>;

constexpr int kSteps = 10;

using benchmarksupport::Done;

// ----- One step.

void BM_PromiseOneThenMap(benchmark::State& state) {
  int sum = 0;
  for (auto _ : state) {
    IntPromise::value(1)->thenMap([](int value) { return value + 1; })->finally([&](IntResult result) {
      sum += *result.ifSuccess();
    });
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PromiseOneThenMap);

void BM_BoostFutureOneThen(benchmark::State& state) {
  int sum = 0;
  for (auto _ : state) {
    auto future = boost::make_ready_future(1).then(boost::launch::sync,
                                                   [](boost::future<int> ready) { return ready.get() + 1; });
    sum += future.get();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BoostFutureOneThen);

void BM_StdFunctionOneStep(benchmark::State& state) {
  int sum = 0;
  for (auto _ : state) {
    std::function<int(int)> step = [](int value) { return value + 1; };
    std::function<void(int)> handler = [&](int value) { sum += value; };
    benchmark::DoNotOptimize(step);
    handler(step(1));
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_StdFunctionOneStep);

// ----- Ten steps without queues.

void BM_PromiseTenThenMaps(benchmark::State& state) {
  int sum = 0;
  for (auto _ : state) {
    std::shared_ptr<IntPromise> promise = IntPromise::value(0);
    for (int step = 0; step < kSteps; ++step) promise = promise->thenMap([](int value) { return value + 1; });
    promise->finally([&](IntResult result) { sum += *result.ifSuccess(); });
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns/step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PromiseTenThenMaps);

void BM_BoostFutureTenThens(benchmark::State& state) {
  int sum = 0;
  for (auto _ : state) {
    boost::future<int> future = boost::make_ready_future(0);
    for (int step = 0; step < kSteps; ++step) {
      future = future.then(boost::launch::sync, [](boost::future<int> ready) { return ready.get() + 1; });
    }
    sum += future.get();
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns/step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoostFutureTenThens);

void BM_StdFunctionTenSteps(benchmark::State& state) {
  int sum = 0;
  for (auto _ : state) {
    std::vector<std::function<int(int)>> steps;
    steps.reserve(kSteps);
    for (int step = 0; step < kSteps; ++step) steps.emplace_back([](int value) { return value + 1; });
    std::function<void(int)> handler = [&](int value) { sum += value; };
    benchmark::DoNotOptimize(steps.data());
    int value = 0;
    for (auto& step : steps) value = step(value);
    handler(value);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns/step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StdFunctionTenSteps);

// ----- Long chains: the cost of a link at 10, 100 and 10,000 links, beside boost::future at the same
// lengths. "cached B/link" is what the thread's promise cache holds right after the runs, divided by the
// links of one run; "after short B/link" the same once the thread has gone on with two ten-link chains.

void runChain(int links, int& sum) {
  std::shared_ptr<IntPromise> promise = IntPromise::value(0);
  for (int link = 0; link < links; ++link) promise = promise->thenMap([](int value) { return value + 1; });
  promise->finally([&](IntResult result) { sum += *result.ifSuccess(); });
}

void BM_PromiseLongChain(benchmark::State& state) {
  const auto links = static_cast<int>(state.range(0));
  int sum = 0;
  for (auto _ : state) runChain(links, sum);
  const double cached = static_cast<double>(toolkit::detail::poolCachedBytes());
  runChain(kSteps, sum);
  runChain(kSteps, sum);
  const double afterShort = static_cast<double>(toolkit::detail::poolCachedBytes());
  benchmark::DoNotOptimize(sum);
  state.counters["ns/link"] = benchmark::Counter(static_cast<double>(state.iterations()) * links,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cached B/link"] = cached / links;
  state.counters["after short B/link"] = afterShort / links;
}
BENCHMARK(BM_PromiseLongChain)->Arg(10)->Arg(100)->Arg(10000);

void BM_BoostFutureLongChain(benchmark::State& state) {
  const auto links = static_cast<int>(state.range(0));
  int sum = 0;
  for (auto _ : state) {
    boost::future<int> future = boost::make_ready_future(0);
    for (int link = 0; link < links; ++link) {
      future = future.then(boost::launch::sync, [](boost::future<int> ready) { return ready.get() + 1; });
    }
    sum += future.get();
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns/link"] = benchmark::Counter(static_cast<double>(state.iterations()) * links,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoostFutureLongChain)->Arg(10)->Arg(100)->Arg(10000);

// ----- Ten hops through a serial queue.

void BM_PromiseTenQueueHops(benchmark::State& state) {
  auto queue = dispatch::DispatchQueue::create("bench.promise.hops");
  Done done;
  int sum = 0;
  for (auto _ : state) {
    std::shared_ptr<IntPromise> promise = IntPromise::value(0);
    for (int step = 0; step < kSteps; ++step) {
      promise = promise->then(queue, [](int value) { return IntPromise::value(value + 1); });
    }
    promise->finally([&](IntResult result) {
      sum += *result.ifSuccess();
      done.signal();
    });
    done.wait();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PromiseTenQueueHops)->UseRealTime();

// A handler that posts itself again through the strand until it has made its hops.
template <class Strand>
struct Hop {
  Strand& strand;
  Done& done;
  int& sum;
  int value;
  void operator()() {
    if (value == kSteps) {
      sum += value;
      done.signal();
      return;
    }
    asio::post(strand, Hop{strand, done, sum, value + 1});
  }
};

void BM_AsioTenStrandHops(benchmark::State& state) {
  asio::io_context io(1);
  auto guard = asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });
  auto strand = asio::make_strand(io);
  Done done;
  int sum = 0;
  for (auto _ : state) {
    asio::post(strand, Hop<decltype(strand)>{strand, done, sum, 1});
    done.wait();
  }
  guard.reset();
  runner.join();
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_AsioTenStrandHops)->UseRealTime();

}  // namespace
