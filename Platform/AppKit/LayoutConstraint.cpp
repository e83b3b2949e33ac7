#include "Platform/AppKit/LayoutConstraint.h"

#include <regex>

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/NSException.h"

namespace appkit {

std::vector<LayoutConstraint> LayoutConstraint::constraints(const std::string& visualFormat,
                                                            const std::map<std::string, std::shared_ptr<View>>& views) {
  static const std::regex pattern(R"(^([HV]):\|\[([A-Za-z_][A-Za-z0-9_]*)\]\|$)");
  std::smatch match;
  if (!std::regex_match(visualFormat, match, pattern)) {
    throw foundation::NSException("NSInvalidArgumentException",
                                  "Unable to parse constraint format \"" + visualFormat + "\"");
  }
  auto name = match[2].str();
  auto it = views.find(name);
  if (it == views.end() || !it->second) {
    throw foundation::NSException("NSInvalidArgumentException",
                                  "The view \"" + name + "\" of the format \"" + visualFormat + "\" is not given");
  }
  const auto& view = it->second;
  auto superview = view->superview();
  if (!superview) {
    throw foundation::NSException("NSInvalidArgumentException",
                                  "The view \"" + name + "\" of the format \"" + visualFormat + "\" has no superview");
  }
  bool horizontal = match[1].str() == "H";
  auto first = horizontal ? Attribute::leading : Attribute::top;
  auto second = horizontal ? Attribute::trailing : Attribute::bottom;
  return {
      LayoutConstraint{view, first, superview, first, 0},
      LayoutConstraint{view, second, superview, second, 0},
  };
}

}  // namespace appkit
