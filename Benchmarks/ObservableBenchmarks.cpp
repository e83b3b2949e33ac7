// Observable notification and subscription cost beside two signal libraries and the floor of a plain
// vector of std::function. Every side runs the same handler body and, like an assignment, keeps the
// value and hands each handler the pair (new value, old value).

#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <sigc++/sigc++.h>
#include <boost/signals2.hpp>

#include "ToolKit/EventsAndObservers.h"

namespace {

// The handler body shared by every side: cheap, but not optimised away.
struct Sink {
  long total = 0;
  void operator()(int newValue, int oldValue) {
    total += newValue - oldValue;
    benchmark::DoNotOptimize(total);
  }
};

void ObservableAssign(benchmark::State& state) {
  auto observable = toolkit::Observable<int>::create(0, true);
  Sink sink;
  toolkit::DisposablesHolder holder;
  for (int i = 0; i < state.range(0); ++i) {
    holder.append(observable->addObserver({}, [&sink](const int& n, const int& o) { sink(n, o); }));
  }
  int next = 0;
  for (auto _ : state) toolkit::assign(observable, ++next);
  benchmark::DoNotOptimize(sink.total);
}
BENCHMARK(ObservableAssign)->ArgName("handlers")->Arg(0)->Arg(1)->Arg(8);

// The peers emit the same pair to the same handlers; both signal types are called like a function.
template <class Signal>
void SignalEmit(benchmark::State& state) {
  Signal signal;
  Sink sink;
  for (int i = 0; i < state.range(0); ++i) signal.connect([&sink](int n, int o) { sink(n, o); });
  int value = 0;
  int next = 0;
  for (auto _ : state) {
    int old = std::exchange(value, ++next);
    signal(value, old);
  }
  benchmark::DoNotOptimize(sink.total);
}
BENCHMARK_TEMPLATE(SignalEmit, boost::signals2::signal<void(int, int)>)
    ->Name("BoostSignals2Emit")
    ->ArgName("handlers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(8);
BENCHMARK_TEMPLATE(SignalEmit, sigc::signal<void(int, int)>)
    ->Name("SigcEmit")
    ->ArgName("handlers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(8);

// The floor: no lock, no snapshot, no disconnection support.
void FunctionVectorCall(benchmark::State& state) {
  std::vector<std::function<void(const int&, const int&)>> handlers;
  Sink sink;
  for (int i = 0; i < state.range(0); ++i) handlers.emplace_back([&sink](const int& n, const int& o) { sink(n, o); });
  int value = 0;
  int next = 0;
  for (auto _ : state) {
    int old = std::exchange(value, ++next);
    for (const auto& handler : handlers) handler(value, old);
  }
  benchmark::DoNotOptimize(sink.total);
}
BENCHMARK(FunctionVectorCall)->ArgName("handlers")->Arg(0)->Arg(1)->Arg(8);

// Subscribe and dispose one handler beside `others` that stay registered: the cost must not grow with them.
void ObservableSubscribeDispose(benchmark::State& state) {
  auto observable = toolkit::Observable<int>::create(0, true);
  Sink sink;
  toolkit::DisposablesHolder others;
  for (int i = 0; i < state.range(0); ++i) {
    others.append(observable->addObserver({}, [&sink](const int& n, const int& o) { sink(n, o); }));
  }
  for (auto _ : state) {
    auto registration = observable->addObserver({}, [&sink](const int& n, const int& o) { sink(n, o); });
    registration->dispose();
  }
}
BENCHMARK(ObservableSubscribeDispose)->ArgName("others")->Arg(0)->Arg(100)->Arg(10000);

void BoostSignals2ConnectDisconnect(benchmark::State& state) {
  boost::signals2::signal<void(int, int)> signal;
  Sink sink;
  for (int i = 0; i < state.range(0); ++i) signal.connect([&sink](int n, int o) { sink(n, o); });
  for (auto _ : state) {
    auto connection = signal.connect([&sink](int n, int o) { sink(n, o); });
    connection.disconnect();
  }
}
BENCHMARK(BoostSignals2ConnectDisconnect)->ArgName("others")->Arg(0)->Arg(100)->Arg(10000);

void SigcConnectDisconnect(benchmark::State& state) {
  sigc::signal<void(int, int)> signal;
  Sink sink;
  for (int i = 0; i < state.range(0); ++i) signal.connect([&sink](int n, int o) { sink(n, o); });
  for (auto _ : state) {
    auto connection = signal.connect([&sink](int n, int o) { sink(n, o); });
    connection.disconnect();
  }
}
BENCHMARK(SigcConnectDisconnect)->ArgName("others")->Arg(0)->Arg(100)->Arg(10000);

}  // namespace
