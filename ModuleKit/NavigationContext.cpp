#include "ModuleKit/NavigationContext.h"

#include "ModuleKit/Transition.h"
#include "Platform/Foundation/Number.h"

namespace modulekit {

ContextDictionary mergedContext(const ContextDictionary& current, const ContextDictionary& request) {
  if (!current) return request;
  if (!request) return std::nullopt;
  auto merged = *current;
  for (const auto& [key, value] : *request) merged.insert_or_assign(key, value);
  return merged;
}

bool navigatorContextFlag(const ContextDictionary& navigatorContext, const std::string& key) {
  if (!navigatorContext) return false;
  auto it = navigatorContext->find(key);
  if (it == navigatorContext->end()) return false;
  if (const auto* number = std::any_cast<foundation::Number>(&it->second)) {
    return number->isBool() && number->boolValue();
  }
  if (const auto* flag = std::any_cast<bool>(&it->second)) return *flag;
  return false;
}

std::optional<Transition> navigatorContextTransition(const ContextDictionary& navigatorContext) {
  if (!navigatorContext) return std::nullopt;
  auto it = navigatorContext->find(NavigatorContext::WindowTransitionOptionsKey);
  if (it == navigatorContext->end()) return std::nullopt;
  if (const auto* transition = std::any_cast<Transition>(&it->second)) return *transition;
  return std::nullopt;
}

NavigatorTransitionTypes transitionType(std::optional<int> currentDepth, int newDepth) {
  if (!currentDepth || newDepth == *currentDepth) return NavigatorTransitionTypes::replace;
  return newDepth > *currentDepth ? NavigatorTransitionTypes::forward : NavigatorTransitionTypes::backward;
}

}  // namespace modulekit
