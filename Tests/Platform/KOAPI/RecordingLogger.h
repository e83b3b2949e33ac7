#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/KOAPI/KOAPILoggerProtocol.h"

namespace koapitest {

// A log sink that keeps every line it receives; usable from any thread.
class RecordingLogger : public koapi::KOAPILoggerProtocol {
 public:
  void log(const std::string& message, koapi::KOAPILogSeverity severity) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(message, severity);
  }
  std::vector<std::pair<std::string, koapi::KOAPILogSeverity>> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, koapi::KOAPILogSeverity>> lines_;
};

}  // namespace koapitest
