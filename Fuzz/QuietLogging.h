#pragma once

// Keeps the framework's own logging off standard error in a fuzz target: a parser that logs every input it
// rejects would otherwise write a line per run, hundreds of megabytes a minute, and bury the fuzzer's
// report.

#include <nlohmann/json.hpp>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Logging/LoggerFactory.h"

namespace fuzz {

// Runs the framework's one-time logging set-up, then sends every logger's lines, at every level, to a
// memory appender that keeps one line: the messages are still built (their code is fuzzed too), and none
// is written anywhere. Call it before the first input.
inline void quietFrameworkLogging() {
  (void)mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::Mosaicore);
  logging::LoggerFactory::sharedInstance()->configureJSON({
      {"appenders", {{"Quiet", {{"type", "memory"}, {"capacity", 1}}}}},
      {"loggers", {{"Root", {{"severity", "verbose"}, {"appenders", {"Quiet"}}}}}},
  });
}

}  // namespace fuzz
