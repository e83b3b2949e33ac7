/*
 * Stops the process with a descriptive message when a promise callback throws an error of the
 * wrong type or returns no promise.
 */
#include "ToolKit/Promise.h"

#include "Platform/Foundation/TypeName.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/FatalError.h"

namespace toolkit::detail {

void failedWithForeignError(const std::type_info& expected) {
  std::string thrown;
  try {
    // Rethrows the exception being handled so the handlers below can name its type; call this only
    // from inside a catch block, since otherwise the bare throw calls std::terminate.
    throw;
  } catch (const foundation::Error& error) {
    thrown = foundation::demangledTypeName(typeid(error)) + " (" + error.description() + ")";
  } catch (const std::exception& exception) {
    thrown = foundation::demangledTypeName(typeid(exception)) + " (" + exception.what() + ")";
  } catch (...) {
    thrown = "an unknown exception";
  }
  foundation::fatalError("A promise callback failed with " + thrown + ", which is not the promise's failure type " +
                         foundation::demangledTypeName(expected));
}

void returnedNoPromise(const char* combinator) {
  foundation::fatalError(std::string("The callback of ") + combinator + " returned no promise");
}

}  // namespace toolkit::detail
