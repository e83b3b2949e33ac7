#pragma once

// The class names of screens and navigators, and the bundles their interface files live in.

#include <memory>
#include <string>
#include <typeinfo>

#include "Platform/Foundation/Bundle.h"

namespace modulekit::detail {

// The dynamic type's name as "<module>.<Class>": the demangled C++ name with every "::" written ".".
std::string dynamicClassName(const std::type_info& type);
// The name without its module prefix: the part after the last ".".
std::string classNameWithoutModule(const std::string& className);
// The bundle of the module a class name's prefix names: the main bundle when the prefix is the last
// component of its identifier, else the plug-in "<prefix>.framework" of its plug-ins folder when there
// is one, else the main bundle.
std::shared_ptr<foundation::Bundle> bundleForClassName(const std::string& className);

}  // namespace modulekit::detail
