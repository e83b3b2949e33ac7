#include "ToolKit/ProcessExecutor.h"

#include <utility>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Process.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Detail/UTF8Check.h"
#include "ToolKit/ExceptionGuard.h"

namespace toolkit {

namespace {

using Errors = ProcessExecutor::Errors;
using Outcome = ProcessExecutor::Outcome;

// One launch, on a thread of the caller's queue; `completion` is called exactly once.
void runOnce(const std::string& path, const std::vector<std::string>& arguments, double timeout,
             const std::shared_ptr<TimeSource>& timeSource, const Outcome::Completion& completion) {
  bool delivered = false;
  auto deliver = [&](Outcome::ResultType result) {
    // An exception out of the completion itself reaches the guard's handler below; the completion has
    // had its outcome and is not called again.
    if (delivered) return;
    delivered = true;
    completion(std::move(result));
  };
  tryBlockCatchingExceptions(
      [&] {
        auto process = std::make_shared<foundation::Process>();
        process->executablePath = path;
        process->arguments = arguments;
        process->standardOutput = foundation::Pipe::create();
        process->launch();

        // The watchdog asks the program to end at the time limit; one that is still running after the
        // grace period is killed.
        std::weak_ptr<foundation::Process> weakProcess = process;
        auto killer = dispatch::DispatchWorkItem::create([weakProcess] {
          if (auto running = weakProcess.lock()) running->kill();
        });
        auto watchdog = dispatch::DispatchWorkItem::create([weakProcess, killer, timeSource] {
          auto running = weakProcess.lock();
          if (!running || !running->isRunning()) return;
          running->terminate();
          timeSource->asyncAfter(dispatch::DispatchQueue::main(), ProcessExecutor::terminationGracePeriod, killer);
        });
        // The items themselves, so that cancelling them takes them off the timers at once.
        timeSource->asyncAfter(dispatch::DispatchQueue::main(), timeout, watchdog);

        std::string text;
        detail::UTF8Check check;
        process->waitUntilExitReadingOutput([&](const std::uint8_t* piece, std::size_t size) {
          text.append(foundation::charactersOf(piece, size));
          check.add(piece, size);
        });
        watchdog->cancel();
        killer->cancel();

        // The system reaped the program itself and kept no status: it may have failed, so the run did.
        if (process->terminationReason() == foundation::Process::TerminationReason::unknown) {
          deliver(Outcome::ResultType::failure(Errors::exception{}));
          return;
        }
        if (int status = process->terminationStatus(); status != 0) {
          deliver(Outcome::ResultType::failure(Errors::exitCode{status}));
          return;
        }
        if (!check.finish()) text.clear();
        deliver(Outcome::ResultType::success(std::move(text)));
      },
      [&](const foundation::Error&) { deliver(Outcome::ResultType::failure(Errors::exception{})); });
}

}  // namespace

std::string ProcessExecutor::Errors::description() const {
  if (const auto* code = std::get_if<exitCode>(&value)) return "exitCode(" + std::to_string(code->status) + ")";
  return "exception";
}

std::shared_ptr<ProcessExecutor::Outcome> ProcessExecutor::execute(const std::string& path,
                                                                   std::vector<std::string> arguments, double timeout,
                                                                   std::shared_ptr<dispatch::DispatchQueue> queue,
                                                                   std::shared_ptr<TimeSource> timeSource) {
  return execute(foundation::URL::fileURLWithPath(path), std::move(arguments), timeout, std::move(queue),
                 std::move(timeSource));
}

std::shared_ptr<ProcessExecutor::Outcome> ProcessExecutor::execute(const foundation::URL& command,
                                                                   std::vector<std::string> arguments, double timeout,
                                                                   std::shared_ptr<dispatch::DispatchQueue> queue,
                                                                   std::shared_ptr<TimeSource> timeSource) {
  if (!queue) foundation::fatalError("ProcessExecutor: no queue to run the process on");
  if (queue == dispatch::DispatchQueue::main()) {
    foundation::fatalError("ProcessExecutor: the main queue cannot wait for a process (its watchdog runs there)");
  }
  if (!timeSource) foundation::fatalError("ProcessExecutor: no time source");
  return Outcome::async([path = command.path(), arguments = std::move(arguments), timeout, queue = std::move(queue),
                         timeSource = std::move(timeSource)](Outcome::Completion completion) {
    queue->async([path, arguments, timeout, timeSource, completion = std::move(completion)] {
      runOnce(path, arguments, timeout, timeSource, completion);
    });
  });
}

}  // namespace toolkit
