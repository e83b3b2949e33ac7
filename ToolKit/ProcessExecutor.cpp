#include "ToolKit/ProcessExecutor.h"

#include <utility>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Process.h"
#include "Platform/Foundation/TextFile.h"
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

        std::weak_ptr<foundation::Process> weakProcess = process;
        auto watchdog = dispatch::DispatchWorkItem::create([weakProcess] {
          auto running = weakProcess.lock();
          if (running && running->isRunning()) running->terminate();
        });
        // The item itself, so that cancelling it takes it off the timers at once.
        timeSource->asyncAfter(dispatch::DispatchQueue::main(), timeout, watchdog);

        foundation::Data output = process->waitUntilExitReadingOutput();
        watchdog->cancel();

        if (int status = process->terminationStatus(); status != 0) {
          deliver(Outcome::ResultType::failure(Errors::exitCode{status}));
          return;
        }
        std::string text(output.begin(), output.end());
        if (!foundation::isValidUTF8(text)) text.clear();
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
