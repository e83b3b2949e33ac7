#include "ModuleKit/Detail/ClassNames.h"

#include "Platform/Foundation/TypeName.h"

#include <cstdlib>
#include <filesystem>

namespace modulekit::detail {

std::string dynamicClassName(const std::type_info& type) {
  std::string name = foundation::demangledTypeName(type);
  std::string result;
  result.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      result.push_back('.');
      ++i;
    } else {
      result.push_back(name[i]);
    }
  }
  return result;
}

std::string classNameWithoutModule(const std::string& className) {
  auto dot = className.rfind('.');
  return dot == std::string::npos ? className : className.substr(dot + 1);
}

std::shared_ptr<foundation::Bundle> bundleForClassName(const std::string& className) {
  auto main = foundation::Bundle::main();
  auto dot = className.rfind('.');
  if (dot == std::string::npos || dot == 0) return main;
  auto module = className.substr(0, dot);
  if (const auto& identifier = main->bundleIdentifier()) {
    auto last = identifier->rfind('.');
    auto mainModule = last == std::string::npos ? *identifier : identifier->substr(last + 1);
    if (mainModule == module) return main;
  }
  auto path = std::filesystem::path(main->builtInPlugInsPath()) / (module + ".framework");
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    if (auto bundle = foundation::Bundle::atPath(path.string())) return bundle;
  }
  return main;
}

}  // namespace modulekit::detail
