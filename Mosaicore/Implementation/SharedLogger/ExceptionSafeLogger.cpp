#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"

#include "ToolKit/ExceptionGuard.h"

namespace mosaicore {

void ExceptionSafeLogger::guarded(Level level, const char* functionName, const char* fileName, int lineNumber,
                                  const foundation::AnyDictionary& userInfo, const MessageClosure& closure) const {
  // A log line that cannot be written is dropped: logging must never break its caller. The guard turns
  // errors and platform exceptions into the handler's call; anything else a sink throws (`throw 42`)
  // passes it and is stopped here.
  try {
    toolkit::tryBlockCatchingExceptions(
        [&] { internalLogger_->logln(level, functionName, fileName, lineNumber, userInfo, closure); },
        [](const foundation::Error&) {});
  } catch (...) {
  }
}

void ExceptionSafeLogger::log(std::string message, Level level, const char* functionName, const char* fileName,
                              int lineNumber) const {
  guarded(level, functionName, fileName, lineNumber, {}, [&]() -> std::optional<std::string> { return message; });
}

#define MOSAICORE_EXCEPTION_SAFE_LEVEL(name, level)                                                                   \
  void ExceptionSafeLogger::name(std::string message, const char* functionName, const char* fileName, int lineNumber, \
                                 const foundation::AnyDictionary& userInfo) const {                                   \
    guarded(level, functionName, fileName, lineNumber, userInfo,                                                      \
            [&]() -> std::optional<std::string> { return message; });                                                 \
  }                                                                                                                   \
  void ExceptionSafeLogger::name(const char* functionName, const char* fileName, int lineNumber,                      \
                                 const foundation::AnyDictionary& userInfo, MessageClosure closure) const {           \
    guarded(level, functionName, fileName, lineNumber, userInfo, closure);                                            \
  }
MOSAICORE_EXCEPTION_SAFE_LEVEL(verbose, Level::verbose)
MOSAICORE_EXCEPTION_SAFE_LEVEL(debug, Level::debug)
MOSAICORE_EXCEPTION_SAFE_LEVEL(info, Level::info)
MOSAICORE_EXCEPTION_SAFE_LEVEL(warning, Level::warning)
MOSAICORE_EXCEPTION_SAFE_LEVEL(error, Level::error)
MOSAICORE_EXCEPTION_SAFE_LEVEL(severe, Level::severe)
#undef MOSAICORE_EXCEPTION_SAFE_LEVEL

}  // namespace mosaicore
