// Dispatch queues beside Asio: the same three workloads on our serial queues, on an Asio io_context run
// by one thread, and on Asio strands over such an io_context (and over a small thread pool).
//
//   BM_SerialSelfPost/*     a block posts the next block to its own queue, 1M times
//   BM_PostFromThread/*     another thread posts 1M blocks, time until the last one ran
//   BM_PingPong/*           a block on A posts to B, whose block posts back to A: 100k round trips
//   BM_PostFrom14Threads/*  14 threads post 1M blocks between them to one queue, time until the last ran
//   BM_TimerSchedule/*/N    schedule one delayed block and cancel the oldest, with N pending

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include "Benchmarks/BenchmarkSupport.h"
#include "Platform/Dispatch/Dispatch.h"

namespace {

constexpr std::int64_t kSelfPosts = 1'000'000;
constexpr std::int64_t kForeignPosts = 1'000'000;
constexpr std::int64_t kRoundTrips = 100'000;

using benchmarksupport::Done;

// An io_context run by `threads` threads until destroyed.
class AsioPool {
 public:
  explicit AsioPool(int threads) : io_(threads), guard_(asio::make_work_guard(io_)) {
    for (int index = 0; index < threads; ++index) threads_.emplace_back([this] { io_.run(); });
  }
  ~AsioPool() {
    guard_.reset();
    for (auto& thread : threads_) thread.join();
  }
  asio::io_context& io() { return io_; }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::vector<std::thread> threads_;
};

void finish(benchmark::State& state, std::int64_t perIteration, const char* unit) {
  state.SetItemsProcessed(state.iterations() * perIteration);
  state.SetLabel(unit);
}

// ----- a block posts the next block -----------------------------------------------------------------

void BM_SerialSelfPost_Mosaicore(benchmark::State& state) {
  auto queue = dispatch::DispatchQueue::create("bench.selfPost");
  Done done;
  struct Step {
    dispatch::DispatchQueue* queue;
    std::int64_t* left;
    Done* done;
    void operator()() const {
      if (--*left > 0) {
        queue->async(*this);
      } else {
        done->signal();
      }
    }
  };
  for (auto _ : state) {
    std::int64_t left = kSelfPosts;
    queue->async(Step{queue.get(), &left, &done});
    done.wait();
  }
  finish(state, kSelfPosts, "blocks");
}

template <class Executor>
struct AsioStep {
  Executor executor;
  std::int64_t* left;
  void operator()() const {
    if (--*left > 0) asio::post(executor, *this);
  }
};

void BM_SerialSelfPost_AsioIoContext(benchmark::State& state) {
  asio::io_context io(1);
  for (auto _ : state) {
    std::int64_t left = kSelfPosts;
    asio::post(io, AsioStep<asio::io_context::executor_type>{io.get_executor(), &left});
    io.restart();
    io.run();
  }
  finish(state, kSelfPosts, "blocks");
}

void BM_SerialSelfPost_AsioStrand(benchmark::State& state) {
  asio::io_context io(1);
  auto strand = asio::make_strand(io);
  for (auto _ : state) {
    std::int64_t left = kSelfPosts;
    asio::post(strand, AsioStep<decltype(strand)>{strand, &left});
    io.restart();
    io.run();
  }
  finish(state, kSelfPosts, "blocks");
}

// ----- posts from another thread --------------------------------------------------------------------

struct Count {
  std::int64_t* left;
  Done* done;
  void operator()() const {
    if (--*left == 0) done->signal();
  }
};

void BM_PostFromThread_Mosaicore(benchmark::State& state) {
  auto queue = dispatch::DispatchQueue::create("bench.foreign");
  Done done;
  for (auto _ : state) {
    std::int64_t left = kForeignPosts;  // touched only by the queue's blocks
    for (std::int64_t index = 0; index < kForeignPosts; ++index) queue->async(Count{&left, &done});
    done.wait();
  }
  finish(state, kForeignPosts, "blocks");
}

template <class MakeExecutor>
void postFromThreadAsio(benchmark::State& state, MakeExecutor makeExecutor) {
  AsioPool pool(1);
  auto executor = makeExecutor(pool.io());
  Done done;
  for (auto _ : state) {
    std::int64_t left = kForeignPosts;
    for (std::int64_t index = 0; index < kForeignPosts; ++index) asio::post(executor, Count{&left, &done});
    done.wait();
  }
  finish(state, kForeignPosts, "blocks");
}

void BM_PostFromThread_AsioIoContext(benchmark::State& state) {
  postFromThreadAsio(state, [](asio::io_context& io) { return io.get_executor(); });
}

void BM_PostFromThread_AsioStrand(benchmark::State& state) {
  postFromThreadAsio(state, [](asio::io_context& io) { return asio::make_strand(io); });
}

// ----- posts from 14 threads -----------------------------------------------------------------------

constexpr int kProducers = 14;

// Runs `post(index)` for kForeignPosts indices split among kProducers threads that start together.
template <class Post>
void postFromProducers(Post post) {
  std::atomic<int> ready{0};
  std::vector<std::thread> producers;
  for (int producer = 0; producer < kProducers; ++producer) {
    producers.emplace_back([&, producer] {
      ready.fetch_add(1);
      while (ready.load() < kProducers) {
      }
      for (std::int64_t index = producer; index < kForeignPosts; index += kProducers) post();
    });
  }
  for (auto& thread : producers) thread.join();
}

// The counter is touched by the queue's blocks only, as above.
void BM_PostFrom14Threads_Mosaicore(benchmark::State& state) {
  auto queue = dispatch::DispatchQueue::create("bench.producers");
  Done done;
  for (auto _ : state) {
    std::int64_t left = kForeignPosts;
    postFromProducers([&] { queue->async(Count{&left, &done}); });
    done.wait();
  }
  finish(state, kForeignPosts, "blocks");
}

void BM_PostFrom14Threads_AsioIoContext(benchmark::State& state) {
  AsioPool pool(1);
  auto executor = pool.io().get_executor();
  Done done;
  for (auto _ : state) {
    std::int64_t left = kForeignPosts;
    postFromProducers([&] { asio::post(executor, Count{&left, &done}); });
    done.wait();
  }
  finish(state, kForeignPosts, "blocks");
}

// ----- delayed blocks with many pending --------------------------------------------------------------

// Deadlines an hour or two away in a scattered order, the same for both.
std::chrono::nanoseconds scatteredDelay(std::uint64_t index) {
  std::uint64_t mixed = (index * 0x9E3779B97F4A7C15ull) >> 40;  // up to about 16.7M
  return std::chrono::hours(1) + std::chrono::microseconds(mixed * 200);
}

// Each step schedules a work item on a serial queue and cancels the oldest pending one, so that the
// number pending stays at N.
void BM_TimerSchedule_Mosaicore(benchmark::State& state) {
  const auto pending = static_cast<std::size_t>(state.range(0));
  auto queue = dispatch::DispatchQueue::create("bench.timers");
  std::vector<std::shared_ptr<dispatch::DispatchWorkItem>> items(pending);
  auto start = dispatch::DispatchTime::now();
  std::uint64_t next = 0;
  auto schedule = [&](std::size_t slot) {
    items[slot] = dispatch::DispatchWorkItem::create([] {});
    queue->asyncAfter(dispatch::DispatchTime{start.point + scatteredDelay(next++)}, items[slot]);
  };
  for (std::size_t slot = 0; slot < pending; ++slot) schedule(slot);
  std::size_t oldest = 0;
  for (auto _ : state) {
    items[oldest]->cancel();
    schedule(oldest);
    oldest = oldest + 1 == pending ? 0 : oldest + 1;
  }
  for (auto& item : items) item->cancel();
  state.SetLabel("schedule + cancel");
}

void BM_TimerSchedule_AsioSteadyTimer(benchmark::State& state) {
  const auto pending = static_cast<std::size_t>(state.range(0));
  asio::io_context io(1);
  std::vector<std::unique_ptr<asio::steady_timer>> timers(pending);
  auto start = std::chrono::steady_clock::now();
  std::uint64_t next = 0;
  auto schedule = [&](std::size_t slot) {
    timers[slot] = std::make_unique<asio::steady_timer>(io, start + scatteredDelay(next++));
    timers[slot]->async_wait([](const asio::error_code&) {});
  };
  for (std::size_t slot = 0; slot < pending; ++slot) schedule(slot);
  io.poll();
  std::size_t oldest = 0;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    timers[oldest]->cancel();  // its handler runs with the next poll
    schedule(oldest);
    oldest = oldest + 1 == pending ? 0 : oldest + 1;
    if (++steps % 64 == 0) {
      io.restart();
      io.poll();
    }
  }
  for (auto& timer : timers) timer->cancel();
  io.restart();
  io.poll();
  state.SetLabel("schedule + cancel");
}

// ----- ping-pong between two serial queues ----------------------------------------------------------

void BM_PingPong_Mosaicore(benchmark::State& state) {
  auto ping = dispatch::DispatchQueue::create("bench.ping");
  auto pong = dispatch::DispatchQueue::create("bench.pong");
  Done done;
  struct Hop {
    dispatch::DispatchQueue* here;
    dispatch::DispatchQueue* there;
    bool onPing;
    std::int64_t* left;  // round trips left; changed only on `ping`, and the hops are ordered
    Done* done;
    void operator()() const {
      if (onPing && --*left == 0) {
        done->signal();
        return;
      }
      there->async(Hop{there, here, !onPing, left, done});
    }
  };
  for (auto _ : state) {
    std::int64_t left = kRoundTrips + 1;
    ping->async(Hop{ping.get(), pong.get(), true, &left, &done});
    done.wait();
  }
  finish(state, kRoundTrips, "round trips");
}

template <class Executor>
struct AsioHop {
  Executor here;
  Executor there;
  bool onPing;
  std::int64_t* left;
  Done* done;
  void operator()() const {
    if (onPing && --*left == 0) {
      done->signal();
      return;
    }
    asio::post(there, AsioHop{there, here, !onPing, left, done});
  }
};

template <class MakeExecutor>
void pingPongAsio(benchmark::State& state, int threads, MakeExecutor makeExecutor) {
  AsioPool pool(threads);
  auto ping = makeExecutor(pool.io());
  auto pong = makeExecutor(pool.io());
  Done done;
  for (auto _ : state) {
    std::int64_t left = kRoundTrips + 1;
    asio::post(ping, AsioHop<decltype(ping)>{ping, pong, true, &left, &done});
    done.wait();
  }
  finish(state, kRoundTrips, "round trips");
}

void BM_PingPong_AsioIoContext(benchmark::State& state) {
  pingPongAsio(state, 1, [](asio::io_context& io) { return io.get_executor(); });
}

void BM_PingPong_AsioStrand(benchmark::State& state) {
  pingPongAsio(state, 1, [](asio::io_context& io) { return asio::make_strand(io); });
}

// Strands are meant for io_contexts run by several threads; this is the closest peer of our pool.
void BM_PingPong_AsioStrandFourThreads(benchmark::State& state) {
  pingPongAsio(state, 4, [](asio::io_context& io) { return asio::make_strand(io); });
}

}  // namespace

BENCHMARK(BM_SerialSelfPost_Mosaicore)
    ->Name("BM_SerialSelfPost/Mosaicore")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialSelfPost_AsioIoContext)
    ->Name("BM_SerialSelfPost/AsioIoContext")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialSelfPost_AsioStrand)
    ->Name("BM_SerialSelfPost/AsioStrand")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFromThread_Mosaicore)
    ->Name("BM_PostFromThread/Mosaicore")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFromThread_AsioIoContext)
    ->Name("BM_PostFromThread/AsioIoContext")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFromThread_AsioStrand)
    ->Name("BM_PostFromThread/AsioStrand")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFrom14Threads_Mosaicore)
    ->Name("BM_PostFrom14Threads/Mosaicore")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFrom14Threads_AsioIoContext)
    ->Name("BM_PostFrom14Threads/AsioIoContext")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimerSchedule_Mosaicore)->Name("BM_TimerSchedule/Mosaicore")->Arg(1000)->Arg(100'000);
BENCHMARK(BM_TimerSchedule_AsioSteadyTimer)->Name("BM_TimerSchedule/AsioSteadyTimer")->Arg(1000)->Arg(100'000);
BENCHMARK(BM_PingPong_Mosaicore)->Name("BM_PingPong/Mosaicore")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingPong_AsioIoContext)->Name("BM_PingPong/AsioIoContext")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingPong_AsioStrand)->Name("BM_PingPong/AsioStrand")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingPong_AsioStrandFourThreads)
    ->Name("BM_PingPong/AsioStrandFourThreads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
