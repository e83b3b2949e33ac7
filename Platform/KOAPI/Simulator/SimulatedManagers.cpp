/*
 * Answers ransomware-rule, update and authorisation calls on behalf of a shared back end. Each
 * call is reported first, with any list or raw value as text, and the outcome decides whether the
 * back end's state is then read or changed. The rule writes share one macro body and differ only
 * in operation and list.
 */
#include "Platform/KOAPI/Simulator/SimulatedManagers.h"

#include <utility>

#include "Platform/KOAPI/Simulator/SimulatedSettings.h"

namespace koapi::simulator {

// Entries "a" and "b" give "a, b", and an empty list gives empty text. The separator depends on
// the text so far, so empty entries at the front leave no trace.
std::string describeList(const std::vector<std::string>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    if (!text.empty()) text += ", ";
    text += entry;
  }
  return text;
}

// ----- Ransomware protection

std::shared_ptr<KOAPIRansomwareShieldRulesProtocol> SimulatedRansomwareManager::getRules() {
  if (backEnd()->receiveCall("getRules")) return nullptr;
  return backEnd()->ransomware().rules();
}

std::vector<std::string> SimulatedRansomwareManager::getExtensionsForCategory(
    KOAPIRansomwareExtensionCategories category) {
  // Uses `takeCall` to get an injected error as a value; the error is then dropped and the caller
  // sees an empty list.
  CallOutcome outcome = backEnd()->takeCall("getExtensionsForCategory", std::to_string(foundation::rawValue(category)));
  if (outcome.error || outcome.empty) return {};
  return backEnd()->ransomware().extensionsForCategory(category);
}

// `#call` turns the method's name into the reported text, so the two cannot drift apart.
#define KOAPI_SIMULATED_RULES_CHANGE(call, operation, list)                                            \
  void SimulatedRansomwareManager::call(const std::vector<std::string>& entries) {                     \
    if (backEnd()->receiveCall(#call, describeList(entries))) return;                                  \
    backEnd()->ransomware().operation(SimulatedRansomware::List::list, entries, posterFor(backEnd())); \
  }
// This line, for example, defines a method that runs `ransomware().add` on `List::directories`.
KOAPI_SIMULATED_RULES_CHANGE(addWithProtectedDirectories, add, directories)
KOAPI_SIMULATED_RULES_CHANGE(removeWithProtectedDirectories, remove, directories)
KOAPI_SIMULATED_RULES_CHANGE(addWithProtectedExtensions, add, extensions)
KOAPI_SIMULATED_RULES_CHANGE(removeWithProtectedExtensions, remove, extensions)
KOAPI_SIMULATED_RULES_CHANGE(addWithTrustedApplications, add, applications)
KOAPI_SIMULATED_RULES_CHANGE(removeWithTrustedApplications, remove, applications)
#undef KOAPI_SIMULATED_RULES_CHANGE

// ----- Updates

void SimulatedUpdateManager::start(KOAPIUpdateTypes types) {
  (void)backEnd()->receiveCall("start", std::to_string(types.rawValue));
}

// ----- Authorisation

void SimulatedXpcAuthenticator::lockPreferences() {
  if (backEnd()->receiveCall("lockPreferences")) return;
  backEnd()->authorization().lockPreferences();
}

// Sets the same flag that `lockFixAllRight` clears; a true answer from `receiveCall` leaves it as
// it was.
void SimulatedXpcAuthenticator::unlockFixAllRight() {
  if (backEnd()->receiveCall("unlockFixAllRight")) return;
  backEnd()->authorization().setFixAllUnlocked(true);
}

void SimulatedXpcAuthenticator::lockFixAllRight() {
  if (backEnd()->receiveCall("lockFixAllRight")) return;
  backEnd()->authorization().setFixAllUnlocked(false);
}

}  // namespace koapi::simulator
