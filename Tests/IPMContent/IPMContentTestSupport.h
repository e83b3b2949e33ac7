#pragma once

// A logger that keeps every line it is given, for checking what the content module reports.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "IPMContent/APIs/Content/IPMLogger.h"

namespace ipmcontent::testing {

struct LogLine {
  IPMLogLevel level;
  std::string functionName;
  std::string message;
};

class RecordingLogger : public IPMLogger {
 public:
  void log(IPMLogLevel level, std::string_view functionName, std::string_view fileName, int lineNumber,
           IPMLogMessage closure) override {
    std::optional<std::string> message = closure ? closure() : std::nullopt;
    std::lock_guard lock(mutex_);
    lastFileName_ = std::string(fileName);
    lastLineNumber_ = lineNumber;
    lines_.push_back(LogLine{level, std::string(functionName), message.value_or("")});
  }

  std::vector<LogLine> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const auto& line : lines()) result.push_back(line.message);
    return result;
  }
  std::string lastFileName() const {
    std::lock_guard lock(mutex_);
    return lastFileName_;
  }
  int lastLineNumber() const {
    std::lock_guard lock(mutex_);
    return lastLineNumber_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  std::string lastFileName_;
  int lastLineNumber_ = 0;
};

}  // namespace ipmcontent::testing
