// The toolkit's pieces on the operating system against the bare system calls they stand on: launching a
// program, reading what it writes, hearing of a file change, arming and cancelling a timer.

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

// ----- Reading what a program writes: /bin/cat of a text file of 100 KB, 1 MB and 10 MB

// A file of UTF-8 text, mostly ASCII with characters of two to four bytes among it.
class TextFile {
 public:
  explicit TextFile(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "line of output \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E 0123456789\n";
    path = folder.path + "/text";
    int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(::write(file, text.data(), text.size()));
    ::close(file);
  }
  WatchedFolder folder;
  std::string path;
};

void BM_ReadOutput_ProcessExecutor(benchmark::State& state) {
  TextFile file(static_cast<std::size_t>(state.range(0)));
  auto queue = dispatch::DispatchQueue::global(dispatch::QoS::userInitiated);
  auto promise = toolkit::ProcessExecutor::execute("/bin/cat", {file.path}, 60, queue);
  benchmarksupport::Done done;
  for (auto _ : state) {
    promise->finally([&](const toolkit::ProcessExecutor::Outcome::ResultType& result) {
      if (!result.isSuccess() || result.ifSuccess()->empty()) state.SkipWithError("no output");
      done.signal();
    });
    done.wait();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The floor: the same program through a pipe, read with a plain blocking loop into a string.
void BM_ReadOutput_PipeReadLoop(benchmark::State& state) {
  TextFile file(static_cast<std::size_t>(state.range(0)));
  char program[] = "/bin/cat";
  char* argv[] = {program, file.path.data(), nullptr};
  for (auto _ : state) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) state.SkipWithError("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) state.SkipWithError("posix_spawn failed");
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string output;
    char buffer[64 * 1024];
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      output.append(buffer, static_cast<std::size_t>(count));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// ----- A write in a watched folder until someone hears of it (latency window 0)

void BM_WriteToCallback_ContentMonitor(benchmark::State& state) {
  WatchedFolder folder;
  benchmarksupport::Done done;
  auto queue = dispatch::DispatchQueue::create("monitor");
  auto monitor = toolkit::ContentMonitor::create({folder.path}, 0, 0,
                                                 [&](const toolkit::ContentChangeEvent&) { done.signal(); });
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
BENCHMARK(BM_ReadOutput_ProcessExecutor)
    ->Name("BM_ReadOutput/ProcessExecutor")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOutput_PipeReadLoop)
    ->Name("BM_ReadOutput/PipeReadLoop")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteToCallback_ContentMonitor)
    ->Name("BM_WriteToCallback/ContentMonitor")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteToCallback_InotifyReadLoop)
    ->Name("BM_WriteToCallback/InotifyReadLoop")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArmAndCancel_WallTimer)->Name("BM_ArmAndCancel/WallTimer");
BENCHMARK(BM_ArmAndCancel_DispatchTimer)->Name("BM_ArmAndCancel/DispatchTimer");
