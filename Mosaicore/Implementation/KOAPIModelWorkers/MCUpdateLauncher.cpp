#include "Mosaicore/Implementation/KOAPIModelWorkers/MCUpdateLauncher.h"

#include "Platform/Foundation/Error.h"

namespace mosaicore {

std::optional<UpdateResults> firstResult(const std::vector<UpdatePhases>& phases) {
  for (const UpdatePhases& phase : phases) {
    if (const auto* finished = std::get_if<UpdatePhases::finished>(&phase.value)) return finished->result;
  }
  return std::nullopt;
}

bool MCUpdateLauncher::startUpdate(koapi::KOAPIUpdateTypes types, const std::shared_ptr<koapi::KOAPIFactory>& factory) {
  if (!factory) return false;
  auto manager = factory->createUpdateManager();
  if (!manager) return false;
  try {
    manager->start(types);
  } catch (const foundation::Error&) {
    return false;
  }
  return true;
}

}  // namespace mosaicore
