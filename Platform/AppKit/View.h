#pragma once

// The views of the headless window system: a tree of rectangles with a hidden flag, a layer, edge-pinning
// constraints and a fitting size. Nothing is drawn; layout only places pinned views.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Geometry.h"
#include "Platform/AppKit/Layer.h"
#include "Platform/AppKit/LayoutConstraint.h"
#include "Platform/Foundation/Object.h"

namespace appkit {

class Window;

// One view: its frame in its superview, whether it is hidden, its layer, its subviews (held strongly; the
// superview is held weakly) and the constraints it holds. Always owned by a `std::shared_ptr`. Main thread.
class View : public virtual foundation::Object, public std::enable_shared_from_this<View> {
 public:
  [[nodiscard]] static std::shared_ptr<View> create(Rect frame = Rect::zero());

  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View() override;

  // A name for people reading logs and test output.
  std::string identifier;

  Rect frame() const { return frame_; }
  void setFrame(Rect frame) { frame_ = frame; }
  Rect bounds() const { return frame_.bounds(); }

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }

  // Whether the view asked for layer backing; its layer exists either way.
  bool wantsLayer() const { return wantsLayer_; }
  void setWantsLayer(bool wantsLayer) { wantsLayer_ = wantsLayer; }
  const std::shared_ptr<Layer>& layer();

  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Adds `view` on top of the subviews, taking it from its previous superview first.
  void addSubview(const std::shared_ptr<View>& view);
  // Takes the view out of its superview, together with the constraints that tie it to the superview.
  void removeFromSuperview();
  // The window whose content view is this view or one of its ancestors, or null.
  std::shared_ptr<Window> window() const;

  void addConstraints(const std::vector<LayoutConstraint>& constraints);
  const std::vector<LayoutConstraint>& constraints() const { return constraints_; }

  // The size the view would like: the size given with `setFittingSize`, else the largest fitting size of
  // the subviews it pins, else its frame's size.
  Size fittingSize() const;
  void setFittingSize(std::optional<Size> size) { fittingSize_ = size; }

  // Places the view by its superview's constraints and its pinned subviews by its own, all the way down.
  void layoutSubtreeIfNeeded();
  // How often `layoutSubtreeIfNeeded()` was called on this view.
  int layoutCount() const { return layoutCount_; }

 protected:
  explicit View(Rect frame) : frame_(frame) {}

 private:
  friend class Window;
  void placeSubviews();
  void place(View& subview) const;
  bool pins(const View& subview) const;

  Rect frame_;
  bool hidden_ = false;
  bool wantsLayer_ = false;
  std::shared_ptr<Layer> layer_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<LayoutConstraint> constraints_;
  std::optional<Size> fittingSize_;
  int layoutCount_ = 0;
  std::weak_ptr<Window> window_;  // set on a window's content view
};

}  // namespace appkit
