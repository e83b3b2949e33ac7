#include "Mosaicore/Implementation/Formatters/AccessibilityIdentifiers.h"

namespace mosaicore::accessibility {

korvelui::AccessibilityIdentifier action(const ActionType& action, Role role) {
  return korvelui::AccessibilityIdentifier(foundation::rawValue(role) + "." + action.rawValue);
}

}  // namespace mosaicore::accessibility
