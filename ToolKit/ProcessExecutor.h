#pragma once

// Running an external program with a time limit, its standard output delivered as text through a promise.
//
//   ProcessExecutor::execute("/usr/bin/lsblk", {"--json"}, 10, DispatchQueue::global())
//       ->finally(DispatchQueue::main(), [](auto result) { ... });
//
// The program is started with `posix_spawn` from the path and the argument vector, never through a shell;
// standard input, standard error, environment and working directory are the application's.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "ToolKit/Promise.h"
#include "ToolKit/TimeSource.h"

namespace toolkit {

// The runner: static operations only; it keeps no state between runs.
class ProcessExecutor {
 public:
  ProcessExecutor() = delete;

  // Why a run failed: the program ended with a non-zero status (its exit status, or the number of the
  // signal that ended it: 15 when the time limit terminated it, 9 when it was killed after the grace
  // period), or it could not be launched, its status could not be read, or a platform exception or error
  // interrupted the run.
  class Errors : public foundation::ErrorBase<Errors> {
   public:
    struct exitCode {
      std::int32_t status = 0;
      friend bool operator==(const exitCode&, const exitCode&) = default;
    };
    struct exception {
      friend bool operator==(const exception&, const exception&) = default;
    };

    Errors(exitCode value) : value(value) {}   // NOLINT(google-explicit-constructor): a case converts
    Errors(exception value) : value(value) {}  // NOLINT(google-explicit-constructor)

    std::variant<exitCode, exception> value;

    std::string description() const override;
    friend bool operator==(const Errors& a, const Errors& b) { return a.value == b.value; }
  };

  using Outcome = Promise<std::string, Errors>;

  // Seconds a program is given to end after the terminate signal at its time limit; one still running
  // then is killed (and the run fails with `exitCode(9)`).
  static constexpr double terminationGracePeriod = 2.0;

  // A promise that, on each run, launches the program at `path` with `arguments`, reads what it writes
  // to standard output while it runs, and waits for it to exit on a thread of `queue` (blocking that
  // thread meanwhile). A program still running `timeout` seconds after its launch is terminated by a
  // watchdog on the main queue, and killed when it is still running `terminationGracePeriod` seconds
  // later, so no thread of `queue` waits much past `timeout` plus the grace period. The outcome,
  // delivered on that thread of `queue`: the output decoded as UTF-8 (the empty text when it is not
  // valid UTF-8) for a status of 0, else `exitCode(status)`; `exception` when the launch fails, and when
  // the program's status cannot be read (with SIGCHLD ignored the system reaps the program itself; the
  // status is then taken from the process's descriptor where the system keeps it there). `queue` must
  // not be the main queue (the watchdog could never run): that stops the process. `timeSource` counts
  // the time limit and the grace period (tests pass their own).
  static std::shared_ptr<Outcome> execute(const std::string& path, std::vector<std::string> arguments, double timeout,
                                          std::shared_ptr<dispatch::DispatchQueue> queue,
                                          std::shared_ptr<TimeSource> timeSource = TimeSource::system());
  // The same with the file URL of the executable.
  static std::shared_ptr<Outcome> execute(const foundation::URL& command, std::vector<std::string> arguments,
                                          double timeout, std::shared_ptr<dispatch::DispatchQueue> queue,
                                          std::shared_ptr<TimeSource> timeSource = TimeSource::system());
};

}  // namespace toolkit
