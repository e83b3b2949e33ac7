#pragma once

// Window controllers of the headless window system: the owner of one window, loaded on first use.

#include <memory>
#include <optional>
#include <string>

#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Object.h"

namespace appkit {

// Owns one window, made on first use by `loadWindow()` (from the interface file `windowNibName()` of
// `windowNibBundle()`; the defaults apply without one) and followed by `windowDidLoad()`. Always owned by
// a `std::shared_ptr`. Main thread.
class WindowController : public virtual foundation::Object, public std::enable_shared_from_this<WindowController> {
 public:
  // A controller that loads its window on first use.
  WindowController() = default;
  // A controller of an existing window.
  explicit WindowController(std::shared_ptr<Window> window) : window_(std::move(window)) {}
  WindowController(const WindowController&) = delete;
  WindowController& operator=(const WindowController&) = delete;

  // The window, loading it first when needed; null for a controller without an interface-file name.
  const std::shared_ptr<Window>& window();
  bool isWindowLoaded() const { return window_ != nullptr; }
  void setWindow(std::shared_ptr<Window> window) { window_ = std::move(window); }

  // Makes the window when `windowNibName()` names one: with the frame and title of that interface file
  // of `windowNibBundle()` (the main bundle when null), or the defaults when the bundle has no such file.
  // A bad interface file stops the process: it is a broken resource of the application.
  virtual void loadWindow();
  // Called once the window is loaded. Default: nothing.
  virtual void windowDidLoad();
  // The interface file's name. Default: none.
  virtual std::optional<std::string> windowNibName() const;
  // The bundle holding the interface file. Default: null, which means the main bundle.
  virtual std::shared_ptr<foundation::Bundle> windowNibBundle() const;

  // Shows the window and makes it key.
  void showWindow();
  // Closes the window without asking its delegate.
  void close();

 private:
  std::shared_ptr<Window> window_;
  bool loading_ = false;
};

}  // namespace appkit
