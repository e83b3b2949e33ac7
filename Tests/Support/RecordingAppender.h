#pragma once

// An appender for tests: keeps every record it is given, then runs the test's `onAppend`, which may throw
// to stand for a sink that fails.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Logging/Appender.h"
#include "Platform/Logging/LoggerFactory.h"

namespace testsupport {

class RecordingAppender final : public logging::Appender {
 public:
  using OnAppend = std::function<void(const logging::LogRecord&)>;

  explicit RecordingAppender(std::string name, OnAppend onAppend = {})
      : Appender(std::move(name)), onAppend_(std::move(onAppend)) {}

  // Makes `type` an appender type of configurations whose appenders are recording ones running
  // `onAppend`. A configured one is found with `factory->appender(name)` and a `dynamic_pointer_cast`.
  static void registerType(const std::string& type, OnAppend onAppend = {}) {
    logging::LoggerFactory::registerAppenderType(type, [onAppend](const std::string& name, const nlohmann::json&) {
      return std::make_shared<RecordingAppender>(name, onAppend);
    });
  }

  void append(const logging::LogRecord& record) override {
    {
      std::lock_guard lock(mutex_);
      records_.push_back(record);
    }
    if (onAppend_) onAppend_(record);
  }

  std::vector<logging::LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  const OnAppend onAppend_;
  mutable std::mutex mutex_;
  std::vector<logging::LogRecord> records_;
};

}  // namespace testsupport
