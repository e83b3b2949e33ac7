#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Logging/LoggerFactory.h"

namespace sharedloggertest {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaicore-sharedlogger-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string write(const std::string& relativePath, const std::string& contents) const {
    std::string file = path_ + "/" + relativePath;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << contents;
    return file;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A configuration whose root logger writes everything to the memory appender "Memory".
inline std::string memoryConfigurationText(const std::string& severity = "verbose") {
  return R"({"appenders": {"Memory": {"type": "memory"}}, "loggers": {"Root": {"severity": ")" + severity +
         R"(", "appenders": ["Memory"]}}})";
}

// Runs the one-time set-up (whatever it picks), then points the shared factory at a memory appender so
// that a test can read what its loggers wrote.
inline std::shared_ptr<logging::MemoryAppender> captureSharedLogging(const std::string& severity = "verbose") {
  (void)mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::Mosaicore);
  const auto& factory = logging::LoggerFactory::sharedInstance();
  factory->configureJSON(nlohmann::json::parse(memoryConfigurationText(severity)));
  return std::dynamic_pointer_cast<logging::MemoryAppender>(factory->appender("Memory"));
}

}  // namespace sharedloggertest
