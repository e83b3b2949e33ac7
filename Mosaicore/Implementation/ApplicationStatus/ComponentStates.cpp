#include "Mosaicore/Implementation/ApplicationStatus/ComponentStates.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"

namespace mosaicore {

namespace {

const std::shared_ptr<ExceptionSafeLogger>& logger() {
  static const auto shared = SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore);
  return shared;
}

template <class E>
std::int64_t mask(const std::vector<E>& codes) {
  std::uint64_t bits = 0;
  for (auto code : codes) {
    auto raw = static_cast<std::int64_t>(code);
    if (raw >= 0 && raw <= 63) bits |= std::uint64_t{1} << raw;
  }
  return static_cast<std::int64_t>(bits);
}

ComponentStates stateOf(const koapi::KOAPIShieldStatusProtocol& status) {
  const auto raw = static_cast<std::int64_t>(status.status());
  switch (raw) {
    case 0:
      return ComponentStates::error{status.errors()};
    case 1:
      return ComponentStates::disabled{};
    case 2:
      return ComponentStates::onboarding{status.onboardings()};
    case 3:
      return ComponentStates::running{true};
    case 4:
      return ComponentStates::running{false};
    case 6:
    case 7:
      return ComponentStates::notInstalled{};
    default:
      break;
  }
  logger()->error("Unexpected shield status from the back end, treated as an error: " + std::to_string(raw));
  return ComponentStates::error{};
}

}  // namespace

ComponentStates::ComponentStates(const koapi::KOAPIShieldStatusProtocol& status) : ComponentStates(stateOf(status)) {}

koapi::KOAPIShieldErrors main(const std::vector<koapi::KOAPIShieldErrors>& /*errors*/) {
  return koapi::KOAPIShieldErrors::generic;
}

std::int64_t hashed(const std::vector<koapi::KOAPIShieldErrors>& errors) { return mask(errors); }

std::optional<koapi::KOAPIShieldOnboardings> main(const std::vector<koapi::KOAPIShieldOnboardings>& onboardings) {
  for (std::int64_t raw : {1, 2, 3, 4, 0}) {
    auto code = static_cast<koapi::KOAPIShieldOnboardings>(raw);
    if (std::find(onboardings.begin(), onboardings.end(), code) != onboardings.end()) return code;
  }
  return std::nullopt;
}

std::int64_t hashed(const std::vector<koapi::KOAPIShieldOnboardings>& onboardings) { return mask(onboardings); }

bool ComponentStatusProviding::signals(koapi::KOAPIShieldOnboardings onboarding) const {
  const auto state = componentState();
  const auto* waiting = std::get_if<ComponentStates::onboarding>(&state.value);
  if (!waiting) return false;
  return std::find(waiting->onboardings.begin(), waiting->onboardings.end(), onboarding) != waiting->onboardings.end();
}

}  // namespace mosaicore
