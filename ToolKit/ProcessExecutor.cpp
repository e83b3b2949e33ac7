#include "ToolKit/ProcessExecutor.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Process.h"
#include "ToolKit/ExceptionGuard.h"

namespace toolkit {

namespace {

using Errors = ProcessExecutor::Errors;
using Outcome = ProcessExecutor::Outcome;

// Checks that text arriving in pieces is UTF-8, looking at each byte once as it comes (a character may be
// split between two pieces). Runs of ASCII are passed over eight bytes at a time.
class UTF8Check {
 public:
  void add(const std::uint8_t* bytes, std::size_t size) {
    if (!valid_) return;
    if (carried_ > 0) {
      std::size_t length = sequenceLength(carry_[0]);
      while (carried_ < length && size > 0) {
        carry_[carried_++] = *bytes++;
        --size;
      }
      if (carried_ < length) return;
      if (checkWhole(carry_.data(), carried_) != carried_) valid_ = false;
      carried_ = 0;
      if (!valid_) return;
    }
    std::size_t whole = checkWhole(bytes, size);
    if (!valid_) return;
    carried_ = size - whole;  // at most three bytes: the start of a character cut off by the piece's end
    std::memcpy(carry_.data(), bytes + whole, carried_);
  }

  // After the last piece: true when everything was UTF-8, with no character left unfinished.
  bool valid() const { return valid_ && carried_ == 0; }

 private:
  static std::size_t sequenceLength(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
  }

  // Checks the whole characters of `bytes` and answers how many bytes they take; stops before a
  // character that `size` cuts off, or, clearing `valid_`, at one that is not UTF-8 (overlong forms,
  // surrogates and values past U+10FFFF included).
  std::size_t checkWhole(const std::uint8_t* bytes, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
      if (i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        std::uint64_t high = word & 0x8080808080808080ull;
        if (high == 0) {
          i += 8;
          continue;
        }
        i += static_cast<std::size_t>(std::countr_zero(high)) / 8;  // to the first byte that is not ASCII
      }
      std::uint8_t lead = bytes[i];
      if (lead < 0x80) {
        ++i;
        continue;
      }
      std::size_t length = sequenceLength(lead);
      if (length == 0) {
        valid_ = false;
        return i;
      }
      if (i + length > size) return i;
      std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
      bool good = bytes[i + 1] >= low && bytes[i + 1] <= high;
      for (std::size_t k = 2; k < length; ++k) good = good && (bytes[i + k] & 0xC0) == 0x80;
      if (!good) {
        valid_ = false;
        return i;
      }
      i += length;
    }
    return i;
  }

  bool valid_ = true;
  std::array<std::uint8_t, 4> carry_{};
  std::size_t carried_ = 0;
};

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
          timeSource->asyncAfter(dispatch::DispatchQueue::main(), ProcessExecutor::terminationGracePeriod,
                                 killer);
        });
        // The items themselves, so that cancelling them takes them off the timers at once.
        timeSource->asyncAfter(dispatch::DispatchQueue::main(), timeout, watchdog);

        std::string text;
        UTF8Check check;
        process->waitUntilExitReadingOutput([&](const std::uint8_t* piece, std::size_t size) {
          text.append(reinterpret_cast<const char*>(piece), size);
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
        if (!check.valid()) text.clear();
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
