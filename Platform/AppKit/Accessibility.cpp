#include "Platform/AppKit/Accessibility.h"

#include "Platform/AppKit/View.h"

namespace appkit {

void accessibilityPost(const std::shared_ptr<View>& element, const std::string& notification) {
  AccessibilityLog::shared().append({element, notification});
}

AccessibilityLog& AccessibilityLog::shared() {
  // Never destroyed, like the other process-wide platform objects.
  static auto* log = new AccessibilityLog();
  return *log;
}

}  // namespace appkit
