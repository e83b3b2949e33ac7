#pragma once

// How a module describes one of its routes to the router.

#include <string>

#include "Platform/Foundation/Object.h"

namespace modulekit {

// How a navigator is used for its routes: `oneShot` opens a new window for every request, kept only while
// it is open and without history; `reuse` keeps one window per navigator identifier, with history.
enum class RouteUsageType { oneShot, reuse };

// The description of one route of a module. Plain values; any thread.
class ModuleRouteProtocol : public virtual foundation::Object {
 public:
  // The screen identifier reported to analytics.
  virtual std::string analyticsId() const = 0;
  virtual RouteUsageType routeUsage() const = 0;
};

// A route description made of a screen identifier and a usage. Value type; any thread.
class ModuleRouteInfo : public ModuleRouteProtocol {
 public:
  ModuleRouteInfo(std::string screenId, RouteUsageType routeUsage)
      : analyticsId_(std::move(screenId)), routeUsage_(routeUsage) {}

  std::string analyticsId() const override { return analyticsId_; }
  RouteUsageType routeUsage() const override { return routeUsage_; }

  friend bool operator==(const ModuleRouteInfo& a, const ModuleRouteInfo& b) {
    return a.analyticsId_ == b.analyticsId_ && a.routeUsage_ == b.routeUsage_;
  }

 private:
  std::string analyticsId_;
  RouteUsageType routeUsage_;
};

}  // namespace modulekit
