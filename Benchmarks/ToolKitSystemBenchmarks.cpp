// The toolkit's pieces on the operating system against the bare system calls they stand on: launching a
// program, hearing of a file change, arming and cancelling a timer.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "Benchmarks/BenchmarkSupport.h"
#include "Platform/Dispatch/Dispatch.h"
#include "ToolKit/ContentMonitor.h"
#include "ToolKit/ProcessExecutor.h"
#include "ToolKit/WallTimer.h"

extern char** environ;

namespace {

// A temporary folder with one file in it, kept open for writing.
class WatchedFolder {
 public:
  WatchedFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaicore-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
    file = ::open((path + "/file").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  }
  ~WatchedFolder() {
    ::close(file);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  void touch() { benchmark::DoNotOptimize(::pwrite(file, "x", 1, 0)); }

  std::string path;
  int file = -1;
};

// ----- One run of /bin/true

void BM_RunTrue_ProcessExecutor(benchmark::State& state) {
  auto queue = dispatch::DispatchQueue::global(dispatch::QoS::userInitiated);
  auto promise = toolkit::ProcessExecutor::execute("/bin/true", {}, 60, queue);
  benchmarksupport::Done done;
  for (auto _ : state) {
    promise->finally([&](const toolkit::ProcessExecutor::Outcome::ResultType& result) {
      benchmark::DoNotOptimize(result.isSuccess());
      done.signal();
    });
    done.wait();
  }
}

void BM_RunTrue_PosixSpawn(benchmark::State& state) {
  char path[] = "/bin/true";
  char* argv[] = {path, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (::posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) state.SkipWithError("posix_spawn failed");
    int status = 0;
    ::waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(status);
  }
}

// ----- A write in a watched folder until someone hears of it (latency window 0)

void BM_WriteToCallback_ContentMonitor(benchmark::State& state) {
  WatchedFolder folder;
  benchmarksupport::Done done;
  auto queue = dispatch::DispatchQueue::create("monitor");
  auto monitor = toolkit::ContentMonitor::create({folder.path}, 0, 0, [&](const toolkit::ContentChangeEvent&) {
    done.signal();
  });
  if (!monitor->start(queue)) state.SkipWithError("cannot watch the folder");
  for (auto _ : state) {
    folder.touch();
    done.wait();
  }
  queue->sync([&] { monitor->stop(); });
}

void BM_WriteToCallback_InotifyReadLoop(benchmark::State& state) {
  WatchedFolder folder;
  benchmarksupport::Done done;
  int inotify = ::inotify_init1(IN_CLOEXEC);
  ::inotify_add_watch(inotify, folder.path.c_str(), IN_MODIFY | IN_CREATE | IN_DELETE);
  std::atomic<bool> stopping{false};
  std::thread reader([&] {
    alignas(inotify_event) char buffer[4096];
    while (::read(inotify, buffer, sizeof buffer) > 0 && !stopping.load()) done.signal();
  });
  for (auto _ : state) {
    folder.touch();
    done.wait();
  }
  stopping = true;
  folder.touch();
  reader.join();
  ::close(inotify);
}

// ----- Arming a timer and cancelling it

void BM_ArmAndCancel_WallTimer(benchmark::State& state) {
  for (auto _ : state) {
    auto timer = toolkit::WallTimer::scheduledTimer(3600, std::nullopt, false, [](const auto&) {});
    timer->invalidate();
  }
  dispatch::MainLoop::runUntilIdle();
}

void BM_ArmAndCancel_DispatchTimer(benchmark::State& state) {
  for (auto _ : state) {
    auto item = dispatch::DispatchWorkItem::create([] {});
    dispatch::DispatchQueue::main()->asyncAfter(dispatch::DispatchTime::now() + 3600, item);
    item->cancel();
  }
  dispatch::MainLoop::runUntilIdle();
}

}  // namespace

BENCHMARK(BM_RunTrue_ProcessExecutor)->Name("BM_RunTrue/ProcessExecutor")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunTrue_PosixSpawn)->Name("BM_RunTrue/PosixSpawnWaitpid")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteToCallback_ContentMonitor)->Name("BM_WriteToCallback/ContentMonitor")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteToCallback_InotifyReadLoop)->Name("BM_WriteToCallback/InotifyReadLoop")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArmAndCancel_WallTimer)->Name("BM_ArmAndCancel/WallTimer");
BENCHMARK(BM_ArmAndCancel_DispatchTimer)->Name("BM_ArmAndCancel/DispatchTimer");
