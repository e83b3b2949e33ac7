#include "Platform/Foundation/NSException.h"

#include <execinfo.h>

#include <cstdlib>

namespace foundation {

NSException::NSException(std::string name, std::string reason, AnyDictionary userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {
  void* frames[64];
  int count = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, count);
  if (symbols != nullptr) {
    callStackSymbols_.assign(symbols, symbols + count);
    std::free(symbols);  // NOLINT: backtrace_symbols allocates with malloc
  }
}

}  // namespace foundation
