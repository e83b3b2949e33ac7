#pragma once

// A content-module logger that keeps every line it is given, for checking what the module reports.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "IPMContent/APIs/Content/IPMLogger.h"

namespace testsupport {

struct ContentLogLine {
  ipmcontent::IPMLogLevel level;
  std::string functionName;
  std::string fileName;
  int lineNumber = 0;
  // The built message: empty when it yields none, or when the logger keeps messages unbuilt, and then
  // `unbuilt` is the message as given.
  std::string message;
  ipmcontent::IPMLogMessage unbuilt;
};

class RecordingContentLogger : public ipmcontent::IPMLogger {
 public:
  // When messages are built: at once (the lines then hold no closure, and nothing the closure captured),
  // or never, so that a test can show that a message was handed over unbuilt.
  enum class Messages { built, keptUnbuilt };

  explicit RecordingContentLogger(Messages messages = Messages::built) : messages_(messages) {}

  void log(ipmcontent::IPMLogLevel level, std::string_view functionName, std::string_view fileName, int lineNumber,
           ipmcontent::IPMLogMessage closure) override {
    ContentLogLine line{level, std::string(functionName), std::string(fileName), lineNumber, {}, {}};
    if (messages_ == Messages::keptUnbuilt) {
      line.unbuilt = std::move(closure);
    } else if (closure) {
      line.message = closure().value_or("");
    }
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }

  std::vector<ContentLogLine> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const auto& line : lines()) result.push_back(line.message);
    return result;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  const Messages messages_;
  mutable std::mutex mutex_;
  std::vector<ContentLogLine> lines_;
};

}  // namespace testsupport
