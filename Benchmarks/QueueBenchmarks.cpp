// Dispatch queues beside Asio: the same three workloads on our serial queues, on an Asio io_context run
// by one thread, and on Asio strands over such an io_context (and over a small thread pool).
//
//   BM_SerialSelfPost/*     a block posts the next block to its own queue, 1M times
//   BM_PostFromThread/*     another thread posts 1M blocks, time until the last one ran
//   BM_PingPong/*           a block on A posts to B, whose block posts back to A: 100k round trips

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <benchmark/benchmark.h>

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

BENCHMARK(BM_SerialSelfPost_Mosaicore)->Name("BM_SerialSelfPost/Mosaicore")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialSelfPost_AsioIoContext)->Name("BM_SerialSelfPost/AsioIoContext")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialSelfPost_AsioStrand)->Name("BM_SerialSelfPost/AsioStrand")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFromThread_Mosaicore)->Name("BM_PostFromThread/Mosaicore")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFromThread_AsioIoContext)->Name("BM_PostFromThread/AsioIoContext")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFromThread_AsioStrand)->Name("BM_PostFromThread/AsioStrand")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingPong_Mosaicore)->Name("BM_PingPong/Mosaicore")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingPong_AsioIoContext)->Name("BM_PingPong/AsioIoContext")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingPong_AsioStrand)->Name("BM_PingPong/AsioStrand")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingPong_AsioStrandFourThreads)->Name("BM_PingPong/AsioStrandFourThreads")->UseRealTime()->Unit(benchmark::kMillisecond);
