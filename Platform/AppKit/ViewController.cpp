#include "Platform/AppKit/ViewController.h"

#include <algorithm>

#include "Platform/AppKit/InterfaceFile.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace appkit {

const std::shared_ptr<View>& ViewController::view() {
  dispatch::preconditionOnMainThread();
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    loading_ = false;
    if (!view_) foundation::fatalError("loadView() made no view");
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  std::optional<InterfaceFile> file;
  if (auto name = nibName()) {
    auto bundle = nibBundle();
    if (!bundle) bundle = foundation::Bundle::main();
    try {
      file = InterfaceFile::load(*bundle, *name);
    } catch (const foundation::Error& error) {
      foundation::fatalError("Failed to load the interface file " + *name + ": " + error.description());
    }
  }
  auto view = View::create(file && file->frame ? *file->frame : Rect::zero());
  if (file) view->setFittingSize(file->fittingSize);
  setView(std::move(view));
}

void ViewController::viewDidLoad() {}

std::optional<std::string> ViewController::nibName() const { return std::nullopt; }

std::shared_ptr<foundation::Bundle> ViewController::nibBundle() const { return nullptr; }

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
  dispatch::preconditionOnMainThread();
  if (!child || child.get() == this) return;
  child->removeFromParent();
  child->parent_ = weak_from_this();
  children_.push_back(child);
}

void ViewController::removeFromParent() {
  dispatch::preconditionOnMainThread();
  auto parent = parent_.lock();
  parent_.reset();
  if (!parent) return;
  auto self = shared_from_this();  // the parent may hold the last reference
  auto& siblings = parent->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
}

}  // namespace appkit
