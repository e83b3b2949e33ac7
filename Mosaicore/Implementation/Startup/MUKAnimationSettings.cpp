#include "Mosaicore/Implementation/Startup/MUKAnimationSettings.h"

#include <mutex>
#include <utility>

namespace mosaicore {

namespace {

struct Slot {
  std::mutex mutex;
  std::shared_ptr<MUKAnimationSettingsProviding> provider;
};

Slot& slot() {
  static Slot instance;
  return instance;
}

}  // namespace

std::shared_ptr<MUKAnimationSettingsProviding> MUKAnimationSettings::shared() {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  return s.provider;
}

void MUKAnimationSettings::setShared(std::shared_ptr<MUKAnimationSettingsProviding> provider) {
  Slot& s = slot();
  std::shared_ptr<MUKAnimationSettingsProviding> previous;
  {
    std::lock_guard lock(s.mutex);
    previous = std::exchange(s.provider, std::move(provider));
  }
  // `previous` is released here, outside the lock: its destructor is the application's code.
}

}  // namespace mosaicore
