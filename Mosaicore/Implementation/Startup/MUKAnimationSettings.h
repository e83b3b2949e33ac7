#pragma once

#include <memory>

#include "Platform/Foundation/Object.h"

namespace mosaicore {

// How screens animate, as the application chooses. The framework declares it and never reads it; threads
// as the application's implementation says.
class MUKAnimationSettingsProviding : public virtual foundation::Object {
 public:
  // Whether screens animate at all.
  virtual bool animationsEnabled() const = 0;
  // The length of a screen transition, in seconds.
  virtual double transitionDuration() const = 0;
  // A factor applied to every animation's length (1 as designed).
  virtual double speedFactor() const = 0;
  virtual void setSpeedFactor(double speedFactor) = 0;
};

// The process-wide slot of the application's animation settings; none until the application installs
// them. Usable from any thread.
struct MUKAnimationSettings {
  MUKAnimationSettings() = delete;

  static std::shared_ptr<MUKAnimationSettingsProviding> shared();
  static void setShared(std::shared_ptr<MUKAnimationSettingsProviding> provider);
};

}  // namespace mosaicore
