#include "Platform/AppKit/Window.h"

#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Dispatch/Precondition.h"

namespace appkit {

bool WindowDelegate::windowShouldClose(const std::shared_ptr<Window>&) { return true; }

void WindowDelegate::windowWillClose(const foundation::Notification&) {}

Rect WindowDelegate::window(const std::shared_ptr<Window>&, const std::shared_ptr<Window>&, Rect rect) { return rect; }

void WindowAnimator::setFrame(Rect frame, bool display) {
  dispatch::preconditionOnMainThread();
  AnimationRecord record;
  record.kind = AnimationRecord::Kind::frame;
  record.view = window_->contentView();
  record.frame = frame;
  if (auto* context = AnimationContext::current()) {
    record.duration = context->duration;
    record.timingFunction = context->timingFunction;
  } else {
    record.duration = 0.25;
  }
  AnimationDriver::shared().record(std::move(record));
  window_->setFrame(frame, display);
}

Window::Window(Rect frame) : frame_(frame) {}

std::shared_ptr<Window> Window::create(Rect frame) {
  dispatch::preconditionOnMainThread();
  auto window = std::shared_ptr<Window>(new Window(frame));
  window->setContentView(View::create(frame.bounds()));
  Application::shared()->addWindow(window);
  return window;
}

Window::~Window() {
  if (contentView_) contentView_->window_.reset();
}

void Window::setFrame(Rect frame, bool) {
  dispatch::preconditionOnMainThread();
  frame_ = frame;
  if (contentView_) contentView_->setFrame(frame.bounds());
}

void Window::setFrame(Rect frame, bool display, bool animate) {
  dispatch::preconditionOnMainThread();
  if (animate) {
    animator().setFrame(frame, display);
  } else {
    setFrame(frame, display);
  }
}

void Window::setContentView(const std::shared_ptr<View>& view) {
  dispatch::preconditionOnMainThread();
  if (contentView_) contentView_->window_.reset();
  contentView_ = view;
  if (view) {
    view->removeFromSuperview();
    view->window_ = weak_from_this();
    view->setFrame(frame_.bounds());
  }
}

void Window::layoutIfNeeded() {
  dispatch::preconditionOnMainThread();
  if (!contentView_) return;
  auto fit = contentView_->fittingSize();
  if (fit != frame_.size) {
    Rect frame(frame_.origin.x, frame_.maxY() - fit.height, fit.width, fit.height);
    setFrame(frame, false);
  }
  contentView_->layoutSubtreeIfNeeded();
}

bool Window::isKeyWindow() const {
  dispatch::preconditionOnMainThread();
  return Application::shared()->keyWindow().get() == this;
}

void Window::makeKeyAndOrderFront() {
  dispatch::preconditionOnMainThread();
  ++makeKeyAndOrderFrontCount_;
  visible_ = true;
  closed_ = false;
  Application::shared()->setKeyWindow(shared_from_this());
}

void Window::orderOut() {
  dispatch::preconditionOnMainThread();
  visible_ = false;
  if (isKeyWindow()) Application::shared()->setKeyWindow(nullptr);
}

void Window::center() {
  dispatch::preconditionOnMainThread();
  ++centerCount_;
  auto screen = screenFrame();
  frame_.origin.x = screen.minX() + (screen.width() - frame_.width()) / 2;
  frame_.origin.y = screen.minY() + (screen.height() - frame_.height()) / 2;
}

void Window::beginSheet(const std::shared_ptr<Window>& sheet) {
  dispatch::preconditionOnMainThread();
  if (!sheet) return;
  auto self = shared_from_this();
  Rect proposal(0, frame_.height(), frame_.width(), 0);
  auto delegate = delegate_.lock();
  sheetAttachmentRect_ = delegate ? delegate->window(self, sheet, proposal) : proposal;
  attachedSheet_ = sheet;
  auto sheetFrame = sheet->frame();
  sheetFrame.origin.x = frame_.minX() + sheetAttachmentRect_.minX() +
                        (sheetAttachmentRect_.width() - sheetFrame.width()) / 2;
  sheetFrame.origin.y = frame_.minY() + sheetAttachmentRect_.minY() - sheetFrame.height();
  sheet->setFrame(sheetFrame, false);
  sheet->visible_ = true;
  sheet->closed_ = false;
}

void Window::endSheet(const std::shared_ptr<Window>& sheet) {
  dispatch::preconditionOnMainThread();
  if (!sheet || sheet != attachedSheet_) return;
  attachedSheet_.reset();
  sheet->orderOut();
}

void Window::performClose() {
  dispatch::preconditionOnMainThread();
  if (closed_) return;
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock(); delegate && !delegate->windowShouldClose(self)) return;
  close();
}

void Window::close() {
  dispatch::preconditionOnMainThread();
  if (closed_) return;
  // The delegate may let go of the last owner of this window while it is told.
  auto self = shared_from_this();
  closed_ = true;
  orderOut();
  if (auto delegate = delegate_.lock()) {
    delegate->windowWillClose(foundation::Notification{"NSWindowWillCloseNotification", self, std::nullopt});
  }
}

}  // namespace appkit
