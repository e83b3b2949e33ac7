#include "Platform/Foundation/ClassRegistry.h"

namespace foundation {

std::string ClassInfo::typeName() const {
  auto dot = name_.rfind('.');
  return dot == std::string::npos ? name_ : name_.substr(dot + 1);
}

ClassRegistry& ClassRegistry::shared() {
  // Never destroyed: plug-in code may look classes up while the process exits.
  static auto* registry = new ClassRegistry();
  return *registry;
}

void ClassRegistry::add(std::shared_ptr<const ClassInfo> info) {
  std::shared_ptr<const ClassInfo> replaced;
  {
    std::lock_guard lock(mutex_);
    auto& slot = classes_[info->name()];
    replaced = std::move(slot);
    slot = std::move(info);
  }
}

std::shared_ptr<const ClassInfo> ClassRegistry::classNamed(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second;
}

}  // namespace foundation
