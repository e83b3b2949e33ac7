#include "Platform/Foundation/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

// This header of the C library lacks the C++ linkage guards of its siblings.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "Platform/Foundation/FileManager.h"

extern char** environ;

namespace foundation {

namespace {

void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

using Sink = std::function<void(const std::uint8_t*, std::size_t)>;

// The pipe of a program's output read to its end: what an unprivileged process may ask by default.
constexpr int kOutputPipeSize = 1 << 20;

// Hands what `fd` (non-blocking) holds now to `sink`; answers false at the end of the data or on an
// error, true when the pipe is merely empty for the moment.
bool drain(int fd, const Sink& sink) {
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      sink(buffer, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// What the system keeps with a process's descriptor, as far as the exit status (the layout of its first
// version, which the system accepts from any caller).
struct PidfdInfo {
  std::uint64_t mask;
  std::uint64_t cgroupid;
  std::uint32_t pid, tgid, ppid, ruid, rgid, euid, egid, suid, sgid, fsuid, fsgid;
  std::int32_t exitCode;  // a wait status
};
static_assert(sizeof(PidfdInfo) == 64);
constexpr std::uint64_t kPidfdInfoExit = 1u << 3;
constexpr unsigned long kPidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);

// The wait status of a process that was reaped by someone else, from its descriptor, where the system
// keeps it there. The system stores it just after it tells the descriptor's pollers of the exit.
std::optional<int> exitStatusFromDescriptor(int pidfd) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    PidfdInfo info{};
    info.mask = kPidfdInfoExit;
    if (::ioctl(pidfd, kPidfdGetInfo, &info) != 0 && errno != ESRCH) return std::nullopt;
    if (info.mask & kPidfdInfoExit) return info.exitCode;
    timespec pause{0, 50'000};
    ::nanosleep(&pause, nullptr);
  }
  return std::nullopt;
}

// Frees the attributes of one launch whatever path leaves it.
struct SpawnAttributes {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnAttributes() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnAttributes() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

std::shared_ptr<Pipe> Pipe::create() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw posixError(errno, "pipe", "create");
  return std::shared_ptr<Pipe>(new Pipe(ends[0], ends[1]));
}

Pipe::~Pipe() {
  closeDescriptor(readEnd_);
  closeDescriptor(writeEnd_);
}

void Pipe::closeWriting() { closeDescriptor(writeEnd_); }

Process::~Process() {
  // A process never waited for stays a zombie until the application exits; reaping it here would block.
  closeDescriptor(pidfd_);
}

void Process::launch() {
  if (launched_) throw posixError(EALREADY, executablePath, "launch");
  launched_ = true;

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(executablePath.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  SpawnAttributes spawn;
  if (standardOutput && standardOutput->fileHandleForWriting() >= 0) {
    posix_spawn_file_actions_adddup2(&spawn.actions, standardOutput->fileHandleForWriting(), STDOUT_FILENO);
  }
  // The launching thread may block signals, or the application ignore some: the program starts with
  // none blocked and the usual ones at their defaults, so that it can be terminated.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&spawn.attributes, &none);
  posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int result = ::posix_spawn(&pid, executablePath.c_str(), &spawn.actions, &spawn.attributes, argv.data(), environ);
  if (standardOutput) standardOutput->closeWriting();
  if (result != 0) throw posixError(result, executablePath, "launch");

  // The child is not reaped before we wait for it, so its number cannot be reused before this call.
  int pidfd = ::pidfd_open(pid, 0);
  if (pidfd < 0) {
    int error = errno;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw posixError(error, executablePath, "launch");
  }
  pid_ = pid;
  pidfd_ = pidfd;
  running_.store(true, std::memory_order_release);
}

bool Process::isRunning() const { return running_.load(std::memory_order_acquire); }

void Process::terminate() {
  // Through the descriptor: once the process has been reaped the call fails with ESRCH instead of
  // reaching whichever process got the number since.
  if (pidfd_ >= 0 && isRunning()) ::pidfd_send_signal(pidfd_, SIGTERM, nullptr, 0);
}

void Process::kill() {
  if (pidfd_ >= 0 && isRunning()) ::pidfd_send_signal(pidfd_, SIGKILL, nullptr, 0);
}

void Process::waitUntilExit() { wait(-1, nullptr); }

Data Process::waitUntilExitReadingOutput() {
  Data bytes;
  waitUntilExitReadingOutput(
      [&](const std::uint8_t* piece, std::size_t size) { bytes.insert(bytes.end(), piece, piece + size); });
  return bytes;
}

void Process::waitUntilExitReadingOutput(const Sink& sink) {
  int output = standardOutput ? standardOutput->fileHandleForReading() : -1;
  if (output >= 0) {
    ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
    // A wider pipe lets the program write on while a piece is handed on, and wakes this thread less
    // often; where the system refuses (a per-user limit), the pipe keeps its size.
    ::fcntl(output, F_SETPIPE_SZ, kOutputPipeSize);
  }
  wait(output, output >= 0 ? &sink : nullptr);
}

void Process::wait(int output, const Sink* sink) {
  if (!isRunning()) return;
  pollfd descriptors[2] = {{pidfd_, POLLIN, 0}, {output, POLLIN, 0}};
  bool reading = output >= 0;
  for (;;) {
    int ready = ::poll(descriptors, reading ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;  // cannot happen with valid descriptors; fall back to a plain blocking wait
    }
    if (reading && descriptors[1].revents != 0) reading = drain(output, *sink);
    if (descriptors[0].revents != 0) {
      if (reading) drain(output, *sink);
      break;
    }
  }
  reap();
}

void Process::reap() {
  // Through the descriptor, so that only this process is reaped, never one that got its number after the
  // system reaped it (as it does itself when the application ignores SIGCHLD).
  siginfo_t info{};
  int result;
  do {
    result = ::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED);
  } while (result < 0 && errno == EINTR);
  if (result == 0) {
    bool signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    terminationStatus_.store(info.si_status, std::memory_order_release);
    terminationReason_.store(signalled ? TerminationReason::uncaughtSignal : TerminationReason::exit,
                             std::memory_order_release);
  } else if (std::optional<int> status = errno == ECHILD ? exitStatusFromDescriptor(pidfd_) : std::nullopt) {
    bool signalled = WIFSIGNALED(*status);
    terminationStatus_.store(signalled ? WTERMSIG(*status) : WEXITSTATUS(*status), std::memory_order_release);
    terminationReason_.store(signalled ? TerminationReason::uncaughtSignal : TerminationReason::exit,
                             std::memory_order_release);
  } else {
    terminationReason_.store(TerminationReason::unknown, std::memory_order_release);
  }
  running_.store(false, std::memory_order_release);
}

}  // namespace foundation
