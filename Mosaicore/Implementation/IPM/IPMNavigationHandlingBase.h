#pragma once

#include <map>
#include <string>

#include "Mosaicore/Implementation/IPM/IPMIntegratorProtocol.h"

namespace mosaicore {

// A navigation handler that only states its map from message navigation paths to route identifiers:
// a path is handled when the map holds it (exact text), and navigating opens the mapped route with the
// window made key and the application activated, without waiting for the navigation's outcome. The map
// is read anew on every call. `navigate` on the main thread; `validate` on any thread the map may be read.
class IPMNavigationHandlingBase : public IPMNavigationHandling {
 public:
  virtual std::map<std::string, std::string> navigationRoutes() const = 0;

  bool navigate(const std::string& path) override;
  bool validate(const std::string& path) const override;
};

}  // namespace mosaicore
