#include "Mosaicore/Implementation/KOAPIModelWorkers/EventLog/Detail/EventLogManager.h"

#include <mutex>

#include "Platform/KOAPI/KOAPIFactory.h"

namespace mosaicore::detail {

namespace {

struct SharedManager {
  std::mutex mutex;
  bool made = false;
  std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> manager;
};

SharedManager& shared() {
  static SharedManager* const instance = new SharedManager();  // never destroyed: used until the very end
  return *instance;
}

}  // namespace

std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> eventLogManager() {
  SharedManager& state = shared();
  // The factory is asked under the lock so that concurrent first calls make one manager; it never calls
  // back into this function.
  std::lock_guard lock(state.mutex);
  if (!state.made) {
    state.made = true;
    if (auto factory = koapi::KOAPIFactory::sharedInstance()) state.manager = factory->createEventLogManager();
  }
  return state.manager;
}

void resetEventLogManagerForTesting() {
  SharedManager& state = shared();
  std::lock_guard lock(state.mutex);
  state.made = false;
  state.manager.reset();
}

}  // namespace mosaicore::detail
