#include "Platform/Foundation/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace foundation {

std::string demangledTypeName(const char* mangledName) {
  int status = 0;
  char* text = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
  std::string result = (status == 0 && text != nullptr) ? text : mangledName;
  std::free(text);  // NOLINT: the demangler allocates with malloc
  return result;
}

}  // namespace foundation
