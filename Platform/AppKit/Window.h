#pragma once

// The windows of the headless window system: a frame on one screen, a content view, visibility and key
// status, sheets and a delegate that is asked before the window closes. Nothing is drawn; tests drive the
// user's actions (clicking the close button is `performClose`).

#include <memory>
#include <string>

#include "Platform/AppKit/Geometry.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"

namespace appkit {

class Window;

// Asked and told about a window's closing and its sheets. Every member has the platform's default.
// Called on the main thread.
class WindowDelegate : public virtual foundation::Object {
 public:
  // Whether the window may close now that the user asked. Default: true.
  virtual bool windowShouldClose(const std::shared_ptr<Window>& sender);
  // The window is closing; the notification's object is the window.
  virtual void windowWillClose(const foundation::Notification& notification);
  // Where `sheet` attaches to `window`: a zero-height rectangle, in the window's content coordinates, whose
  // top edge the sheet hangs from. `rect` is the platform's proposal (the top edge of the content view).
  virtual Rect window(const std::shared_ptr<Window>& window, const std::shared_ptr<Window>& sheet, Rect rect);
};

// Changes a window with animation: inside an animation group the change is logged with the group's
// duration. Main thread.
class WindowAnimator {
 public:
  explicit WindowAnimator(std::shared_ptr<Window> window) : window_(std::move(window)) {}
  void setFrame(Rect frame, bool display);

 private:
  std::shared_ptr<Window> window_;
};

// One window of the application. Windows are listed by the application from creation until they are
// released; closing hides a window and tells its delegate. Always owned by a `std::shared_ptr`. Main
// thread.
class Window : public virtual foundation::Object, public std::enable_shared_from_this<Window> {
 public:
  // The frame of windows made without one.
  static Rect defaultFrame() { return Rect(0, 0, 800, 600); }
  // The screen windows are centred on.
  static Rect screenFrame() { return Rect(0, 0, 1440, 900); }

  // A new window, not visible, with an empty content view of its size.
  [[nodiscard]] static std::shared_ptr<Window> create(Rect frame = defaultFrame());

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() override;

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  Rect frame() const { return frame_; }
  // Moves and resizes the window; the content view takes the new size.
  void setFrame(Rect frame, bool display);
  // With `animate` the change is logged as a frame animation.
  void setFrame(Rect frame, bool display, bool animate);
  WindowAnimator animator() { return WindowAnimator(shared_from_this()); }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  // Makes `view` the content view, sized to the window.
  void setContentView(const std::shared_ptr<View>& view);
  // Resizes the window, its top-left corner fixed, to the content view's fitting size, then lays the
  // content view out.
  void layoutIfNeeded();

  bool isVisible() const { return visible_; }
  bool isKeyWindow() const;
  // Shows the window (reopening a closed one) and makes it the application's key window.
  void makeKeyAndOrderFront();
  void orderOut();
  // Centres the window on the screen.
  void center();
  // How often the window was made key and ordered front, and centred.
  int makeKeyAndOrderFrontCount() const { return makeKeyAndOrderFrontCount_; }
  int centerCount() const { return centerCount_; }

  // Whether the window hides with the application. Default: true.
  bool canHide() const { return canHide_; }
  void setCanHide(bool canHide) { canHide_ = canHide; }
  bool isMiniaturized() const { return miniaturized_; }
  void miniaturize() { miniaturized_ = true; }
  void deminiaturize() { miniaturized_ = false; }

  // The sheet shown on the window, or null.
  std::shared_ptr<Window> attachedSheet() const { return attachedSheet_; }
  // Shows `sheet` attached to the window, where the delegate says; the sheet is centred under the
  // rectangle's top edge.
  void beginSheet(const std::shared_ptr<Window>& sheet);
  void endSheet(const std::shared_ptr<Window>& sheet);
  // The attachment rectangle used for the latest sheet.
  Rect sheetAttachmentRect() const { return sheetAttachmentRect_; }

  // The delegate, held weakly.
  std::shared_ptr<WindowDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<WindowDelegate>& delegate) { delegate_ = delegate; }

  // As if the user clicked the close button: asks the delegate, then closes. Does nothing on a window
  // that is closed.
  void performClose();
  // Closes the window without asking: hides it and tells the delegate. Does nothing on a window that is
  // closed.
  void close();
  // True from `close()` until the window is shown again.
  bool isClosed() const { return closed_; }

 private:
  explicit Window(Rect frame);

  std::string title_;
  Rect frame_;
  std::shared_ptr<View> contentView_;
  bool visible_ = false;
  bool closed_ = false;
  bool canHide_ = true;
  bool miniaturized_ = false;
  int makeKeyAndOrderFrontCount_ = 0;
  int centerCount_ = 0;
  std::shared_ptr<Window> attachedSheet_;
  Rect sheetAttachmentRect_;
  std::weak_ptr<WindowDelegate> delegate_;
};

}  // namespace appkit
