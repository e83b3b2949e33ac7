#pragma once

// View controllers of the headless window system: the owner of one view, loaded on first use, with child
// controllers.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Object.h"

namespace appkit {

// Owns one view, made on first use by `loadView()` (from the interface file named `nibName()` in
// `nibBundle()` when there is one) and followed by `viewDidLoad()`; holds its children strongly and its
// parent weakly. Always owned by a `std::shared_ptr`. Main thread.
class ViewController : public virtual foundation::Object, public std::enable_shared_from_this<ViewController> {
 public:
  ViewController() = default;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // The view, loading it first when needed.
  const std::shared_ptr<View>& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  // Makes the view: from the interface file `nibName()` of `nibBundle()` (the main bundle when null) when
  // the bundle has it, else an empty view. A bad interface file stops the process: it is a broken
  // resource of the application.
  virtual void loadView();
  // Called once the view is loaded. Default: nothing.
  virtual void viewDidLoad();
  // The interface file's name. Default: none.
  virtual std::optional<std::string> nibName() const;
  // The bundle holding the interface file. Default: null, which means the main bundle.
  virtual std::shared_ptr<foundation::Bundle> nibBundle() const;

  // Adds `child` at the end of the children, taking it from its previous parent first.
  void addChild(const std::shared_ptr<ViewController>& child);
  // Takes the controller out of its parent's children.
  void removeFromParent();
  std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }

 private:
  std::shared_ptr<View> view_;
  bool loading_ = false;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
};

}  // namespace appkit
