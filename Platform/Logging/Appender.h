#pragma once

// Where log lines go: the console (standard error), a file with optional rotation, or memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "Platform/Logging/CoreLogger.h"

namespace logging {

// One log line with everything known about it.
struct LogRecord {
  foundation::Date time;
  std::optional<std::string> applicationName;
  std::string identifier;
  CoreLogger::Level level = CoreLogger::Level::info;
  std::string functionName;
  std::string fileName;
  int lineNumber = 0;
  foundation::AnyDictionary userInfo;
  std::string message;
};

// The text of a line: "<UTC time> [<application> ]<identifier> <LEVEL> <file>:<line> <function>: <message>",
// the file by its last path component. May be called from any thread.
std::string formatLogLine(const LogRecord& record);

// A destination of log lines. `append` may be called from several threads at once; an adopter guards its
// own state. It may throw: the caller of the logger sees the exception.
class Appender : public foundation::Object {
 public:
  explicit Appender(std::string name) : name_(std::move(name)) {}
  // The name the configuration gives the appender.
  const std::string& name() const { return name_; }
  virtual void append(const LogRecord& record) = 0;

 private:
  std::string name_;
};

// Writes lines to standard error, one whole line at a time.
class ConsoleAppender final : public Appender {
 public:
  using Appender::Appender;
  void append(const LogRecord& record) override;
};

// Appends lines to a file. With a size limit, a file that would grow past it is renamed "<path>.1" (and
// older ones "<path>.2" and on, up to `maxFileCount` kept files; none kept: the file starts again empty).
class FileAppender final : public Appender {
 public:
  // Opens (or creates) the file for appending; throws `LoggerFactoryErrors` (initialisation failed) when
  // it cannot, or when `path` contains a NUL byte.
  FileAppender(std::string name, std::string path, std::optional<std::uint64_t> maxFileSize, std::size_t maxFileCount);
  ~FileAppender() override;
  void append(const LogRecord& record) override;
  const std::string& path() const { return path_; }

 private:
  void rotate();

  std::mutex mutex_;
  std::string path_;
  std::optional<std::uint64_t> maxFileSize_;
  std::size_t maxFileCount_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
};

// Keeps the last `capacity` records in memory, for tests and for diagnostics screens.
class MemoryAppender final : public Appender {
 public:
  MemoryAppender(std::string name, std::size_t capacity) : Appender(std::move(name)), capacity_(capacity) {}
  void append(const LogRecord& record) override;
  std::vector<LogRecord> records() const;
  // The records' messages, oldest first.
  std::vector<std::string> messages() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::deque<LogRecord> records_;
};

}  // namespace logging
