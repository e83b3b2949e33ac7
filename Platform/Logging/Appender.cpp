#include "Platform/Logging/Appender.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Logging/LoggerFactory.h"

namespace logging {

namespace {

std::string formatTime(foundation::Date date) {
  double seconds = std::floor(date.timeIntervalSince1970);
  auto milliseconds = static_cast<int>((date.timeIntervalSince1970 - seconds) * 1000.0);
  std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
  return buffer;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::mutex& consoleMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string formatLogLine(const LogRecord& record) {
  std::string file = record.fileName;
  if (std::size_t slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
  std::string line = formatTime(record.time);
  line += ' ';
  if (record.applicationName && !record.applicationName->empty()) line += *record.applicationName + ' ';
  line += record.identifier + ' ' + upper(levelName(record.level)) + ' ' + file + ':' +
          std::to_string(record.lineNumber) + ' ' + record.functionName + ": " + record.message;
  return line;
}

void ConsoleAppender::append(const LogRecord& record) {
  std::string line = formatLogLine(record) + '\n';
  std::lock_guard lock(consoleMutex());
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

FileAppender::FileAppender(std::string name, std::string path, std::optional<std::uint64_t> maxFileSize,
                           std::size_t maxFileCount)
    : Appender(std::move(name)), path_(std::move(path)), maxFileSize_(maxFileSize), maxFileCount_(maxFileCount) {
  // The system would open the file named by the text before the NUL.
  if (foundation::containsNUL(path_)) {
    throw LoggerFactoryErrors::initializationFailed("the log file path \"" + foundation::printablePath(path_) +
                                                    "\" of appender \"" + this->name() + "\" contains a NUL byte");
  }
  file_ = std::fopen(path_.c_str(), "ae");
  if (!file_) {
    throw LoggerFactoryErrors::initializationFailed("cannot open log file \"" + path_ + "\" of appender \"" +
                                                    this->name() + "\": " + foundation::systemErrorDescription(errno));
  }
  struct stat info {};
  if (::stat(path_.c_str(), &info) == 0) size_ = static_cast<std::uint64_t>(info.st_size);
}

FileAppender::~FileAppender() {
  if (file_) std::fclose(file_);
}

void FileAppender::rotate() {
  std::fclose(file_);
  file_ = nullptr;
  if (maxFileCount_ == 0) {
    file_ = std::fopen(path_.c_str(), "we");
  } else {
    for (std::size_t n = maxFileCount_; n > 1; --n) {
      std::string from = path_ + "." + std::to_string(n - 1);
      std::string to = path_ + "." + std::to_string(n);
      std::rename(from.c_str(), to.c_str());
    }
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    file_ = std::fopen(path_.c_str(), "ae");
  }
  size_ = 0;
}

void FileAppender::append(const LogRecord& record) {
  std::string line = formatLogLine(record) + '\n';
  std::lock_guard lock(mutex_);
  if (file_ && maxFileSize_ && size_ > 0 && size_ + line.size() > *maxFileSize_) rotate();
  if (!file_) {
    // Rotation could not reopen the file: try again for this line, and fail the line if that fails too.
    file_ = std::fopen(path_.c_str(), "ae");
    if (!file_) throw LoggerFactoryErrors::initializationFailed("cannot reopen log file \"" + path_ + "\"");
  }
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
  size_ += line.size();
}

void MemoryAppender::append(const LogRecord& record) {
  std::lock_guard lock(mutex_);
  if (capacity_ == 0) return;
  if (records_.size() == capacity_) records_.pop_front();
  records_.push_back(record);
}

std::vector<LogRecord> MemoryAppender::records() const {
  std::lock_guard lock(mutex_);
  return {records_.begin(), records_.end()};
}

std::vector<std::string> MemoryAppender::messages() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> result;
  for (const auto& record : records_) result.push_back(record.message);
  return result;
}

void MemoryAppender::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace logging
