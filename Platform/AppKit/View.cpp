#include "Platform/AppKit/View.h"

#include <algorithm>

#include "Platform/AppKit/Window.h"
#include "Platform/Dispatch/Precondition.h"

namespace appkit {

std::shared_ptr<View> View::create(Rect frame) {
  dispatch::preconditionOnMainThread();
  return std::shared_ptr<View>(new View(frame));
}

View::~View() {
  for (auto& subview : subviews_) subview->superview_.reset();
}

const std::shared_ptr<Layer>& View::layer() {
  dispatch::preconditionOnMainThread();
  if (!layer_) layer_ = std::shared_ptr<Layer>(new Layer(shared_from_this()));
  return layer_;
}

void View::addSubview(const std::shared_ptr<View>& view) {
  dispatch::preconditionOnMainThread();
  if (!view || view.get() == this) return;
  view->removeFromSuperview();
  view->superview_ = weak_from_this();
  subviews_.push_back(view);
}

void View::removeFromSuperview() {
  dispatch::preconditionOnMainThread();
  auto superview = superview_.lock();
  superview_.reset();
  if (!superview) return;
  auto self = shared_from_this();  // the superview may hold the last reference
  auto& siblings = superview->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  auto& constraints = superview->constraints_;
  constraints.erase(std::remove_if(constraints.begin(), constraints.end(),
                                   [this](const LayoutConstraint& c) {
                                     return c.firstItem.lock().get() == this || c.secondItem.lock().get() == this;
                                   }),
                    constraints.end());
}

std::shared_ptr<Window> View::window() const {
  dispatch::preconditionOnMainThread();
  const View* view = this;
  while (auto superview = view->superview_.lock()) {
    if (auto window = view->window_.lock()) return window;
    view = superview.get();
  }
  return view->window_.lock();
}

void View::addConstraints(const std::vector<LayoutConstraint>& constraints) {
  dispatch::preconditionOnMainThread();
  constraints_.insert(constraints_.end(), constraints.begin(), constraints.end());
}

bool View::pins(const View& subview) const {
  return std::any_of(constraints_.begin(), constraints_.end(), [&](const LayoutConstraint& c) {
    return c.firstItem.lock().get() == &subview && c.secondItem.lock().get() == this;
  });
}

Size View::fittingSize() const {
  dispatch::preconditionOnMainThread();
  if (fittingSize_) return *fittingSize_;
  std::optional<Size> fit;
  for (const auto& subview : subviews_) {
    if (!pins(*subview)) continue;
    auto size = subview->fittingSize();
    if (!fit) {
      fit = size;
    } else {
      fit->width = std::max(fit->width, size.width);
      fit->height = std::max(fit->height, size.height);
    }
  }
  return fit ? *fit : frame_.size;
}

void View::place(View& subview) const {
  Rect frame = subview.frame_;
  for (const auto& c : constraints_) {
    if (c.firstItem.lock().get() != &subview || c.secondItem.lock().get() != this) continue;
    switch (c.firstAttribute) {
      case LayoutConstraint::Attribute::leading:
        frame.size.width = frame.maxX() - c.constant;
        frame.origin.x = c.constant;
        break;
      case LayoutConstraint::Attribute::trailing:
        frame.size.width = frame_.size.width - c.constant - frame.origin.x;
        break;
      case LayoutConstraint::Attribute::bottom:
        frame.size.height = frame.maxY() - c.constant;
        frame.origin.y = c.constant;
        break;
      case LayoutConstraint::Attribute::top:
        frame.size.height = frame_.size.height - c.constant - frame.origin.y;
        break;
    }
  }
  subview.frame_ = frame;
}

void View::placeSubviews() {
  for (const auto& subview : subviews_) {
    if (pins(*subview)) place(*subview);
    subview->placeSubviews();
  }
}

void View::layoutSubtreeIfNeeded() {
  dispatch::preconditionOnMainThread();
  ++layoutCount_;
  if (auto superview = superview_.lock(); superview && superview->pins(*this)) superview->place(*this);
  placeSubviews();
}

}  // namespace appkit
