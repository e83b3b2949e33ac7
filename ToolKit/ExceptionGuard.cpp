#include "ToolKit/ExceptionGuard.h"

#include "Platform/Foundation/TypeName.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Foundation/NSException.h"

namespace toolkit {

namespace {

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
      *error =
          errorFromException(foundation::demangledTypeName(typeid(exception)), exception.what(), nullptr);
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
