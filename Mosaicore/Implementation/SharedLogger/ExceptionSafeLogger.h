#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Values.h"
#include "Platform/Logging/CoreLogger.h"

namespace mosaicore {

class SharedLogger;

// The logger every class of the framework holds: each call goes to the wrapped logging-framework logger
// inside the exception guard, so that a failing log sink (an error or a platform exception) never reaches
// the caller. The caller's function, file and line default to the call site. Made only by
// `SharedLogger::createLogger`; usable from any thread.
class ExceptionSafeLogger final {
 public:
  using Level = logging::CoreLogger::Level;
  using MessageClosure = logging::CoreLogger::MessageClosure;

  // The wrapped logger, set at creation and never replaced.
  const std::shared_ptr<logging::CoreLogger>& internalLogger() const { return internalLogger_; }
  // The wrapped logger's output level (not guarded: reading and writing a level cannot fail).
  Level outputLevel() const { return internalLogger_->outputLevel(); }
  void setOutputLevel(Level level) { internalLogger_->setOutputLevel(level); }

  // The generic entry at `level`, with no user info.
  void log(std::string message, Level level, const char* functionName = __builtin_FUNCTION(),
           const char* fileName = __builtin_FILE(), int lineNumber = __builtin_LINE()) const;

  // Per level: a message form, a closure form whose closure is not called for a line filtered out, and
  // the closure form with the call site taken from the caller.
#define MOSAICORE_EXCEPTION_SAFE_LEVEL(name)                                                                           \
  void name(std::string message, const char* functionName = __builtin_FUNCTION(),                                      \
            const char* fileName = __builtin_FILE(), int lineNumber = __builtin_LINE(),                                \
            const foundation::AnyDictionary& userInfo = {}) const;                                                     \
  void name(const char* functionName, const char* fileName, int lineNumber, const foundation::AnyDictionary& userInfo, \
            MessageClosure closure) const;                                                                             \
  void name(MessageClosure closure, const char* functionName = __builtin_FUNCTION(),                                   \
            const char* fileName = __builtin_FILE(), int lineNumber = __builtin_LINE()) const {                        \
    name(functionName, fileName, lineNumber, {}, std::move(closure));                                                  \
  }
  MOSAICORE_EXCEPTION_SAFE_LEVEL(verbose)
  MOSAICORE_EXCEPTION_SAFE_LEVEL(debug)
  MOSAICORE_EXCEPTION_SAFE_LEVEL(info)
  MOSAICORE_EXCEPTION_SAFE_LEVEL(warning)
  MOSAICORE_EXCEPTION_SAFE_LEVEL(error)
  MOSAICORE_EXCEPTION_SAFE_LEVEL(severe)
#undef MOSAICORE_EXCEPTION_SAFE_LEVEL

  ExceptionSafeLogger(const ExceptionSafeLogger&) = delete;
  ExceptionSafeLogger& operator=(const ExceptionSafeLogger&) = delete;

 private:
  friend class SharedLogger;
  explicit ExceptionSafeLogger(std::shared_ptr<logging::CoreLogger> internalLogger)
      : internalLogger_(std::move(internalLogger)) {}

  // Runs one call of the wrapped logger inside the exception guard; whatever it fails with is dropped.
  void guarded(Level level, const char* functionName, const char* fileName, int lineNumber,
               const foundation::AnyDictionary& userInfo, const MessageClosure& closure) const;

  const std::shared_ptr<logging::CoreLogger> internalLogger_;
};

}  // namespace mosaicore
