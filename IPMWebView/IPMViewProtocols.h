#pragma once

// The message view as its display sees it, the host's display of message views, and the window-based
// display's own protocols.

#include <memory>
#include <optional>
#include <string>

#include "Platform/AppKit/Geometry.h"
#include "Platform/Foundation/Object.h"

namespace webkit {
class WebView;
}

namespace ipmwebview {

class IPMKorveliumInternalProtocol;
class IPMViewProtocol;

// Where message views are shown; implemented by the host and called without adoption checks. Main
// thread.
class IPMDisplayProtocol : public virtual foundation::Object {
 public:
  // The view's page has been measured: show it.
  virtual void displayView(const std::shared_ptr<IPMViewProtocol>& view) = 0;
  virtual void closeView(const std::shared_ptr<IPMViewProtocol>& view) = 0;
  // Whether the page may take `size`.
  virtual bool size(appkit::Size size, const std::shared_ptr<IPMViewProtocol>& forView) = 0;
  // The address of a page to show in place of the one that failed, or none.
  virtual std::optional<std::string> loadFailedForView(const std::shared_ptr<IPMViewProtocol>& view) = 0;
  virtual bool isMenubarIconVisible() = 0;
};

// A message view. Main thread.
class IPMViewProtocol : public virtual foundation::Object {
 public:
  virtual appkit::Size requiredSize() const = 0;
  // The view itself, as a web view.
  virtual std::shared_ptr<webkit::WebView> webView() = 0;
  virtual std::shared_ptr<IPMKorveliumInternalProtocol> korvelium() const = 0;
  // Held weakly.
  virtual std::shared_ptr<IPMDisplayProtocol> display() const = 0;
  virtual std::shared_ptr<foundation::Object> context() const = 0;
  virtual void setContext(std::shared_ptr<foundation::Object> context) = 0;
  // Stops the page, answers its close callback and takes the view from its display.
  virtual void IPMwillClose() = 0;
};

// How a display shows and removes a view. Main thread.
class IPMWindowProtocol : public virtual foundation::Object {
 public:
  virtual void displayView(const std::shared_ptr<IPMViewProtocol>& view) = 0;
  virtual void closeView(const std::shared_ptr<IPMViewProtocol>& view) = 0;
};

// Where and under which title a message window opens; implemented by the host. Main thread.
class IPMWindowConfigurationProtocol : public virtual foundation::Object {
 public:
  virtual appkit::Rect frame() const = 0;
  virtual std::string title() const = 0;
};

}  // namespace ipmwebview
