#include "Platform/AppKit/Accessibility.h"

#include "Platform/AppKit/View.h"
#include "Platform/Dispatch/Precondition.h"

namespace appkit {

void accessibilityPost(const std::shared_ptr<View>& element, const std::string& notification) {
  dispatch::preconditionOnMainThread();
  AccessibilityLog::shared().append({element, notification});
}

AccessibilityLog& AccessibilityLog::shared() {
  dispatch::preconditionOnMainThread();
  // Never destroyed, like the other process-wide platform objects.
  static auto* log = new AccessibilityLog();
  return *log;
}

}  // namespace appkit
