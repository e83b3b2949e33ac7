#include "Platform/Dispatch/Precondition.h"

#include <string>

#include "Platform/Dispatch/Detail/Fatal.h"

namespace dispatch::detail {

void threadPreconditionFailed(const char* function, const char* expected) {
  fatal(std::string(function) + " must be called on " + expected);
}

void queuePreconditionFailed(const char* function, const DispatchQueue& queue) {
  fatal(std::string(function) + " must be called on queue " + queue.label());
}

}  // namespace dispatch::detail
