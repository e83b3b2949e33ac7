#pragma once

// The analytics interface through which the router reports every screen it shows.

#include <string>

#include "Platform/Foundation/Object.h"

namespace modulekit {

// Receives screen displays by their full analytics identifier. The application registers the object that
// adopts it under `ServiceName::AnalyticsReporting`; without one nothing is reported. Called by the router
// on the main thread.
class AnalyticsReporting : public virtual foundation::Object {
 public:
  virtual void reportScreenDisplay(const std::string& withId) = 0;
};

}  // namespace modulekit
