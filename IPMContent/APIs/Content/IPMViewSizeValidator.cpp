#include "IPMContent/APIs/Content/IPMViewSizeValidator.h"

#include "IPMContent/APIs/Content/Detail/DoubleDescription.h"

namespace ipmcontent {

namespace {

using Options = IPMViewSizeValidatorOptions;

// "<axis>:<text>" when the axis is checked, "<axis>:any" otherwise.
std::string axisInfo(const char* axis, bool checked, const std::string& text) {
  return std::string(axis) + ":" + (checked ? text : std::string("any"));
}

bool within(double value, double minimum, double maximum) { return minimum <= value && value <= maximum; }

}  // namespace

bool IPMViewAnySizeValidator::isAcceptable(appkit::Size /*size*/) const { return true; }

std::string IPMViewAnySizeValidator::info() const { return "any"; }

bool IPMViewExactSizeValidator::isAcceptable(appkit::Size size) const {
  const bool widthFits = !options.contains(Options::width) || size.width == expectedSize.width;
  const bool heightFits = !options.contains(Options::height) || size.height == expectedSize.height;
  return widthFits && heightFits;
}

std::string IPMViewExactSizeValidator::info() const {
  return axisInfo("W", options.contains(Options::width), detail::doubleDescription(expectedSize.width)) + "|" +
         axisInfo("H", options.contains(Options::height), detail::doubleDescription(expectedSize.height));
}

bool IPMViewRangeSizeValidator::isAcceptable(appkit::Size size) const {
  const bool widthFits = !options.contains(Options::width) || within(size.width, minimumSize.width, maximumSize.width);
  const bool heightFits = !options.contains(Options::height) ||
                          within(size.height, minimumSize.height, maximumSize.height);
  return widthFits && heightFits;
}

std::string IPMViewRangeSizeValidator::info() const {
  return axisInfo("W", options.contains(Options::width),
                  detail::doubleDescription(minimumSize.width) + "-" + detail::doubleDescription(maximumSize.width)) +
         "|" +
         axisInfo("H", options.contains(Options::height),
                  detail::doubleDescription(minimumSize.height) + "-" + detail::doubleDescription(maximumSize.height));
}

}  // namespace ipmcontent
