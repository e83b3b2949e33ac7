#pragma once

// Child processes: a pipe for a child's standard output and a process launched from an executable path
// and an argument vector (never through a shell), controlled through a process file descriptor so that no
// signal can reach a process that merely inherited the child's number.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"

namespace foundation {

// An anonymous pipe whose two ends are closed on exec (a child sees only the end it is handed). Throws
// `NSError` of `NSPOSIXErrorDomain` when the system has no descriptors left. Usable from any thread.
class Pipe : public Object {
 public:
  [[nodiscard]] static std::shared_ptr<Pipe> create();
  ~Pipe() override;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // The descriptors of the two ends; -1 once closed.
  int fileHandleForReading() const { return readEnd_; }
  int fileHandleForWriting() const { return writeEnd_; }
  // Closes the writing end (the parent's copy, once the child has its own).
  void closeWriting();

 private:
  Pipe(int readEnd, int writeEnd) : readEnd_(readEnd), writeEnd_(writeEnd) {}
  int readEnd_;
  int writeEnd_;
};

// One run of an external program. Set the executable, the arguments and optionally a pipe for standard
// output, then `launch` once; standard input, standard error, environment and working directory are the
// application's. The launching thread owns the object until `launch` returns; afterwards `isRunning`,
// `terminate` and the termination accessors may be called from any thread, while one thread waits.
class Process : public Object {
 public:
  // `unknown`: the process has ended but its status could not be read (the system discarded it, as it
  // does when the application ignores SIGCHLD, and does not keep it with the process's descriptor).
  enum class TerminationReason { exit, uncaughtSignal, unknown };

  Process() = default;
  ~Process() override;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  std::string executablePath;
  // The program's arguments, without the program name (the child's first argument is the path).
  std::vector<std::string> arguments;
  // Where standard output goes; null keeps the application's.
  std::shared_ptr<Pipe> standardOutput;

  void setExecutableURL(const URL& url) { executablePath = url.path(); }

  // Starts the program with `posix_spawn`. Throws `NSError` of `NSPOSIXErrorDomain` when it cannot be
  // started (no such file, not executable, no resources) or when it was launched before; nothing keeps
  // running then.
  void launch();

  // True from a successful launch until the process has exited (been waited for, or found gone).
  bool isRunning() const;
  // Asks the process to end (the terminate signal). Does nothing before the launch or once the process
  // has exited, also when the system has given its number to another process meanwhile.
  void terminate();
  // Ends the process at once (the kill signal, which it cannot ignore), with the same care as `terminate`.
  void kill();

  // Blocks until the process exits, then records how it ended.
  void waitUntilExit();
  // Blocks until the process exits, reading its standard-output pipe all the while (so that a program
  // that writes more than a pipe holds is never stuck), and answers every byte it wrote. The bytes still
  // buffered when it exits are read too; a descendant that keeps the pipe open is not waited for.
  Data waitUntilExitReadingOutput();
  // The same, handing each piece of the output to `sink` as it is read instead of keeping it.
  void waitUntilExitReadingOutput(const std::function<void(const std::uint8_t*, std::size_t)>& sink);

  // After the exit: the exit status, or the number of the signal that ended the process (0 when unknown).
  int terminationStatus() const { return terminationStatus_.load(std::memory_order_acquire); }
  TerminationReason terminationReason() const { return terminationReason_.load(std::memory_order_acquire); }
  // The process number; 0 before the launch.
  int processIdentifier() const { return pid_; }

 private:
  // Waits for the exit; with `output` (the pipe's reading end) hands what it reads to `sink` meanwhile.
  void wait(int output, const std::function<void(const std::uint8_t*, std::size_t)>* sink);
  void reap();

  int pid_ = 0;
  int pidfd_ = -1;  // open from the launch to the destruction, so it never names another process
  std::atomic<bool> running_{false};
  bool launched_ = false;
  std::atomic<int> terminationStatus_{0};
  std::atomic<TerminationReason> terminationReason_{TerminationReason::exit};
};

}  // namespace foundation
