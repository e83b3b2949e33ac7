#include "Mosaicore/Implementation/SharedLogger/JXLoggerAdaptor.h"

namespace mosaicore {

std::shared_ptr<JXLoggerAdaptor> JXLoggerAdaptor::create(std::shared_ptr<ExceptionSafeLogger> logger) {
  if (!logger) return nullptr;
  return std::shared_ptr<JXLoggerAdaptor>(new JXLoggerAdaptor(std::move(logger)));
}

bool JXLoggerAdaptor::passes(int threshold) const {
  return static_cast<int>(logger->internalLogger()->outputLevel()) <= threshold;
}

void JXLoggerAdaptor::debug(const TextClosure& closure, const char* functionName, const char* fileName,
                            int lineNumber) {
  if (!passes(1)) return;
  if (auto text = closure()) logger->debug(std::move(*text), functionName, fileName, lineNumber, {});
}

void JXLoggerAdaptor::info(const TextClosure& closure, const char* functionName, const char* fileName, int lineNumber) {
  if (!passes(2)) return;
  if (auto text = closure()) logger->info(std::move(*text), functionName, fileName, lineNumber, {});
}

void JXLoggerAdaptor::warning(const TextClosure& closure, const char* functionName, const char* fileName,
                              int lineNumber) {
  if (!passes(4)) return;
  if (auto text = closure()) logger->warning(std::move(*text), functionName, fileName, lineNumber, {});
}

void JXLoggerAdaptor::error(const TextClosure& closure, const char* functionName, const char* fileName,
                            int lineNumber) {
  if (!passes(5)) return;
  if (auto text = closure()) logger->error(std::move(*text), functionName, fileName, lineNumber, {});
}

}  // namespace mosaicore
