#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Platform/Foundation/Object.h"

namespace mosaicore {

// Logging for code that passes message-producing closures: the closure runs only when the logger's output
// level lets the line through, and its text is logged through the exception-safe logger. May be
// subclassed; usable from any thread.
class JXLoggerAdaptor : public foundation::Object {
 public:
  using TextClosure = std::function<std::optional<std::string>()>;

  // An adaptor around `logger`; null when there is no logger.
  [[nodiscard]] static std::shared_ptr<JXLoggerAdaptor> create(std::shared_ptr<ExceptionSafeLogger> logger);

  // Each level checks the output level first (debug passes at output levels up to 1, info up to 2,
  // warning up to 4, error up to 5), then calls the closure and logs its text, if any.
  virtual void debug(const TextClosure& closure, const char* functionName = __builtin_FUNCTION(),
                     const char* fileName = __builtin_FILE(), int lineNumber = __builtin_LINE());
  virtual void info(const TextClosure& closure, const char* functionName = __builtin_FUNCTION(),
                    const char* fileName = __builtin_FILE(), int lineNumber = __builtin_LINE());
  virtual void warning(const TextClosure& closure, const char* functionName = __builtin_FUNCTION(),
                       const char* fileName = __builtin_FILE(), int lineNumber = __builtin_LINE());
  virtual void error(const TextClosure& closure, const char* functionName = __builtin_FUNCTION(),
                     const char* fileName = __builtin_FILE(), int lineNumber = __builtin_LINE());

  const std::shared_ptr<ExceptionSafeLogger> logger;

 protected:
  // `logger` is not null.
  explicit JXLoggerAdaptor(std::shared_ptr<ExceptionSafeLogger> logger) : logger(std::move(logger)) {}

  // True when a line of the level with threshold `threshold` passes the output level.
  bool passes(int threshold) const;
};

}  // namespace mosaicore
