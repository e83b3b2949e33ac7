#include "ToolKit/ExceptionGuard.h"

#include <exception>

namespace toolkit {

namespace {

// The exception being handled as the error the one bridge makes of it. Called inside a `catch` block.
foundation::NSError bridgedException() { return foundation::AnyError::fromCurrentException().nsError(); }

}  // namespace

bool PlatformExceptionCatcher::execute(detail::FunctionRef<void()> block, foundation::NSError* error) {
  try {
    block();
    return true;
  } catch (const foundation::Error&) {
    throw;
  } catch (const std::exception&) {
    if (error != nullptr) *error = bridgedException();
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
