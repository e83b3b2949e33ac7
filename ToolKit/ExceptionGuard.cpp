#include "ToolKit/ExceptionGuard.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Foundation/NSException.h"

namespace toolkit {

namespace {

std::string demangled(const char* name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = (status == 0 && text != nullptr) ? text : name;
  std::free(text);  // NOLINT: the demangler allocates with malloc
  return result;
}

foundation::NSError errorFromException(const std::string& name, const std::string& reason,
                                       const std::vector<std::string>* callStackSymbols) {
  foundation::AnyDictionary userInfo;
  if (!name.empty()) userInfo[kExceptionNameKey] = name;
  if (!reason.empty()) userInfo[kExceptionReasonKey] = reason;
  if (callStackSymbols != nullptr) userInfo[kExceptionCallStackSymbolsKey] = *callStackSymbols;
  return foundation::NSError("", 0, std::move(userInfo));
}

}  // namespace

bool PlatformExceptionCatcher::execute(detail::FunctionRef<void()> block, foundation::NSError* error) {
  try {
    block();
    return true;
  } catch (const foundation::NSException& exception) {
    if (error != nullptr) {
      *error = errorFromException(exception.name(), exception.reason(), &exception.callStackSymbols());
    }
    return false;
  } catch (const foundation::Error&) {
    throw;
  } catch (const std::exception& exception) {
    if (error != nullptr)
      *error = errorFromException(demangled(typeid(exception).name()), exception.what(), nullptr);
    return false;
  }
}

void tryBlockCatchingExceptions(detail::FunctionRef<void()> block,
                                detail::FunctionRef<void(const foundation::Error&)> catch_) {
  foundation::NSError error;
  bool returned = PlatformExceptionCatcher::execute(
      [&] {
        try {
          block();
        } catch (const foundation::Error& thrown) {
          catch_(thrown);
        }
      },
      &error);
  if (!returned) catch_(error);
}

}  // namespace toolkit
