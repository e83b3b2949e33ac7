#include "Platform/AppKit/WindowController.h"

#include "Platform/AppKit/InterfaceFile.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace appkit {

const std::shared_ptr<Window>& WindowController::window() {
  dispatch::preconditionOnMainThread();
  if (!window_ && !loading_) {
    loading_ = true;
    loadWindow();
    loading_ = false;
    if (window_) windowDidLoad();
  }
  return window_;
}

void WindowController::loadWindow() {
  auto name = windowNibName();
  if (!name) return;
  auto bundle = windowNibBundle();
  if (!bundle) bundle = foundation::Bundle::main();
  std::optional<InterfaceFile> file;
  try {
    file = InterfaceFile::load(*bundle, *name);
  } catch (const foundation::Error& error) {
    foundation::fatalError("Failed to load the interface file " + *name + ": " + error.description());
  }
  auto window = Window::create(file && file->frame ? *file->frame : Window::defaultFrame());
  if (file && file->title) window->setTitle(*file->title);
  if (file && file->fittingSize) window->contentView()->setFittingSize(file->fittingSize);
  setWindow(std::move(window));
}

void WindowController::windowDidLoad() {}

std::optional<std::string> WindowController::windowNibName() const { return std::nullopt; }

std::shared_ptr<foundation::Bundle> WindowController::windowNibBundle() const { return nullptr; }

void WindowController::showWindow() {
  dispatch::preconditionOnMainThread();
  if (const auto& w = window()) w->makeKeyAndOrderFront();
}

void WindowController::close() {
  dispatch::preconditionOnMainThread();
  if (window_) window_->close();
}

}  // namespace appkit
