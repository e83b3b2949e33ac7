#pragma once

// Layout constraints of the headless window system. Only edge pinning is modelled: a constraint ties one
// edge of a view to the same edge of its superview, and laying the superview out places the view there.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace appkit {

class View;

// One edge of a view pinned to the same edge of another view (its superview). Plain value; main thread.
struct LayoutConstraint {
  enum class Attribute { leading, trailing, top, bottom };

  std::weak_ptr<View> firstItem;
  Attribute firstAttribute = Attribute::leading;
  std::weak_ptr<View> secondItem;
  Attribute secondAttribute = Attribute::leading;
  double constant = 0;

  // The constraints a visual format describes, with `views` naming the views it mentions. The formats
  // understood are "H:|[name]|" and "V:|[name]|", which pin the named view to the leading and trailing
  // (or top and bottom) edges of its superview. Any other format, a name missing from `views`, or a view
  // without a superview throws `foundation::NSException` named "NSInvalidArgumentException".
  static std::vector<LayoutConstraint> constraints(const std::string& visualFormat,
                                                   const std::map<std::string, std::shared_ptr<View>>& views);
};

}  // namespace appkit
