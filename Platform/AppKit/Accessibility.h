#pragma once

// Accessibility notifications: what assistive software is told about the user interface. The headless
// platform keeps a log of them instead of delivering them.

#include <memory>
#include <string>
#include <vector>

namespace appkit {

class View;

// Posted for the element that now has the keyboard focus.
inline const std::string kAccessibilityFocusedUIElementChangedNotification = "AXFocusedUIElementChanged";

// Tells assistive software about `element`.
void accessibilityPost(const std::shared_ptr<View>& element, const std::string& notification);

// The accessibility notifications posted so far. Main thread.
class AccessibilityLog {
 public:
  struct Entry {
    std::weak_ptr<View> element;
    std::string notification;
  };

  static AccessibilityLog& shared();

  AccessibilityLog(const AccessibilityLog&) = delete;
  AccessibilityLog& operator=(const AccessibilityLog&) = delete;

  const std::vector<Entry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }
  void append(Entry entry) { entries_.push_back(std::move(entry)); }

 private:
  AccessibilityLog() = default;
  std::vector<Entry> entries_;
};

}  // namespace appkit
