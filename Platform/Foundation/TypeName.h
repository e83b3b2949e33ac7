#pragma once

#include <string>
#include <typeinfo>

namespace foundation {

// The readable C++ name of a type ("toolkit::Promise<int, foundation::AnyError>"), for messages and
// class names; the mangled name when it cannot be demangled. May be called from any thread.
std::string demangledTypeName(const char* mangledName);
inline std::string demangledTypeName(const std::type_info& type) { return demangledTypeName(type.name()); }

}  // namespace foundation
