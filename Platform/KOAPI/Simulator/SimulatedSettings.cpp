/*
 * Holds ransomware rules, consent flags, scan settings and authorisation flags in memory, each
 * group behind its own mutex. Apart from the extension categories and the authorisation flags,
 * which are edited in place, a change copies the current settings object, edits the copy, stores
 * it as the new state and then posts. Readers get a shared pointer, so what they hold stays as it
 * was when a later change swaps the state. Posting happens with the mutex still held, which keeps
 * notifications in the order of the changes, but a `post` that called back into the same object
 * would deadlock.
 */
#include "Platform/KOAPI/Simulator/SimulatedSettings.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Platform/Foundation/Number.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace koapi::simulator {

namespace {

foundation::UserInfo userInfoWith(std::string_view key, std::shared_ptr<foundation::Object> object) {
  return foundation::UserInfo{{key, std::move(object)}};
}

// `list` with the entries of `entries` it lacks appended, in their order.
void addMissing(std::vector<std::string>& list, const std::vector<std::string>& entries) {
  // Seeded with the list itself, so one set catches both entries already there and repeats within
  // `entries`: {a} with {b, a, b} added becomes {a, b}. Duplicates the list already had are left
  // alone.
  std::unordered_set<std::string> present(list.begin(), list.end());
  for (const auto& entry : entries) {
    if (present.insert(entry).second) list.push_back(entry);
  }
}

// `list` without any entry of `entries`.
void removeAll(std::vector<std::string>& list, const std::vector<std::string>& entries) {
  // Matching is by exact string, and repeats go too: {a, b, a} without {a} is {b}.
  const std::unordered_set<std::string> gone(entries.begin(), entries.end());
  std::erase_if(list, [&](const std::string& entry) { return gone.contains(entry); });
}

}  // namespace

// ----- Ransomware

SimulatedRansomware::SimulatedRansomware() : rules_(std::make_shared<SimulatedRansomwareShieldRules>()) {
  using C = KOAPIRansomwareExtensionCategories;
  // Written without the lock, since no other thread can reach the object during construction.
  categories_ = {
      {C::archives, {"zip", "rar", "7z", "tar", "gz"}},
      {C::audio, {"mp3", "wav", "flac", "aac"}},
      {C::database, {"db", "sqlite", "sql"}},
      {C::disc, {"iso", "dmg", "img"}},
      {C::documents, {"doc", "docx", "pdf", "txt", "xlsx"}},
      {C::photos, {"jpg", "jpeg", "png", "heic"}},
      {C::videos, {"mp4", "mov", "mkv"}},
      {C::system, {"plist", "conf"}},
  };
}

std::shared_ptr<SimulatedRansomwareShieldRules> SimulatedRansomware::rules() const {
  std::lock_guard lock(mutex_);
  return rules_;
}

std::vector<std::string> SimulatedRansomware::extensionsForCategory(KOAPIRansomwareExtensionCategories category) const {
  std::lock_guard lock(mutex_);
  auto found = categories_.find(category);
  // A category without an entry reads the same as one set to an empty list.
  return found == categories_.end() ? std::vector<std::string>() : found->second;
}

void SimulatedRansomware::setExtensionsForCategory(KOAPIRansomwareExtensionCategories category,
                                                   std::vector<std::string> extensions) {
  std::lock_guard lock(mutex_);
  categories_[category] = std::move(extensions);
}

namespace {

// The result refers into `rules`, so callers must pass their fresh copy and never the object
// `rules_` points to, which readers may be holding.
std::vector<std::string>& listOf(SimulatedRansomwareShieldRules& rules, SimulatedRansomware::List list) {
  switch (list) {
    case SimulatedRansomware::List::directories:
      return rules.protectedDirectories_;
    case SimulatedRansomware::List::extensions:
      return rules.protectedFileExtensions_;
    case SimulatedRansomware::List::applications:
      // Leaves the switch for the final return, so the function returns a list on every path.
      break;
  }
  return rules.trustedApplications_;
}

}  // namespace

void SimulatedRansomware::add(List list, const std::vector<std::string>& entries, const SimulatedPost& post) {
  std::lock_guard lock(mutex_);
  // The copy comes before the edit because `rules()` may already have handed out the current
  // object.
  auto changed = std::make_shared<SimulatedRansomwareShieldRules>(*rules_);
  addMissing(listOf(*changed, list), entries);
  // Must precede `postRules`, which takes the object to send from `rules_`.
  rules_ = std::move(changed);
  postRules(post);
}

void SimulatedRansomware::remove(List list, const std::vector<std::string>& entries, const SimulatedPost& post) {
  std::lock_guard lock(mutex_);
  // Copied for the same reason as in `add`; the copy is stored and posted even if no entry
  // matched.
  auto changed = std::make_shared<SimulatedRansomwareShieldRules>(*rules_);
  removeAll(listOf(*changed, list), entries);
  rules_ = std::move(changed);
  postRules(post);
}

void SimulatedRansomware::postRules(const SimulatedPost& post) const {
  // The rules travel under the exceptions key, whereas the consent and virus-scan notifications
  // use the configuration key.
  post(std::string(KOAPIRansomwareShieldConfigChangedNotification), userInfoWith(KOAPIExceptionsKey, rules_));
}

// ----- Privacy consent

SimulatedPrivacyConsent::SimulatedPrivacyConsent() : state_(std::make_shared<SimulatedGDPRConfiguration>()) {
// Expands once per member of the consent list, so a flag added to that list starts false without a
// change here.
#define KOAPI_CONSENT_INITIAL(Type, name, Name) state_->name##_ = foundation::Number(false);
  KOAPI_GDPR_MEMBERS(KOAPI_CONSENT_INITIAL)
#undef KOAPI_CONSENT_INITIAL
}

std::shared_ptr<SimulatedGDPRConfiguration> SimulatedPrivacyConsent::read() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void SimulatedPrivacyConsent::apply(const KOAPIGDPRConfigurationProtocol& change, const SimulatedPost& post) {
  std::lock_guard lock(mutex_);
  auto merged = std::make_shared<SimulatedGDPRConfiguration>(*state_);
// The condition asks whether the flag is set, not whether it is true: a change carrying false
// overwrites a true flag, and an unset one keeps the current value.
#define KOAPI_CONSENT_MERGE(Type, name, Name) \
  if (auto value = change.name()) merged->name##_ = value;
  KOAPI_GDPR_MEMBERS(KOAPI_CONSENT_MERGE)
#undef KOAPI_CONSENT_MERGE
  state_ = merged;
  // `merged` was copied into `state_` and not moved, because it is still needed here; the state
  // and the notification share one object.
  post(std::string(KOAPIGDPRConfigChangedNotification), userInfoWith(KOAPIConfigurationKey, std::move(merged)));
}

// ----- Virus scans

SimulatedVirusScans::SimulatedVirusScans()
    : global_(std::make_shared<SimulatedVirusScansConfiguration>()),
      currentUser_(std::make_shared<SimulatedVirusScansConfiguration>()) {
  // Only the global scope is filled. The current user's members stay unset, which `effective`
  // reads as "no override".
  auto& g = *global_;
  g.appendFileshieldExcludes_ = foundation::Number(false);
  g.scanRemovableVolumes_ = foundation::Number(true);
  g.scanNetworkVolumes_ = foundation::Number(false);
  g.scanTimeMachine_ = foundation::Number(false);
  g.scanPups_ = foundation::Number(false);
  g.scanTools_ = foundation::Number(false);
  g.scanWholeFiles_ = foundation::Number(false);
  g.scanArchives_ = foundation::Number(true);
  g.scanDatalessFiles_ = foundation::Number(false);
  g.autoChest_ = foundation::Number(true);
  g.exceptions_.emplace();
}

std::shared_ptr<SimulatedVirusScansConfiguration> SimulatedVirusScans::read() const {
  std::lock_guard lock(mutex_);
  return effective();
}

std::shared_ptr<SimulatedVirusScansConfiguration> SimulatedVirusScans::configuration(
    KOAPIVirusScansConfigurationScope scope) const {
  std::lock_guard lock(mutex_);
  return scope == KOAPIVirusScansConfigurationScope::currentUser ? currentUser_ : global_;
}

// Returns the pointer by reference so that a caller can swap the scope's object. The caller must
// hold `mutex_` for as long as it uses the reference.
std::shared_ptr<SimulatedVirusScansConfiguration>& SimulatedVirusScans::scopeState(
    KOAPIVirusScansConfigurationScope scope) {
  return scope == KOAPIVirusScansConfigurationScope::currentUser ? currentUser_ : global_;
}

std::shared_ptr<SimulatedVirusScansConfiguration> SimulatedVirusScans::effective() const {
  auto result = std::make_shared<SimulatedVirusScansConfiguration>(*global_);
// Starting from the global copy, a switch the user has set wins, even when set to false. This pass
// also overwrites the exception list with the user's, which is why the list is rebuilt below.
#define KOAPI_SCANS_OVERRIDE(Type, name, Name) \
  if (auto value = currentUser_->name()) result->name##_ = value;
  KOAPI_VIRUS_SCANS_MEMBERS(KOAPI_SCANS_OVERRIDE)
#undef KOAPI_SCANS_OVERRIDE
  std::vector<std::string> exceptions = global_->exceptions_.value_or(std::vector<std::string>());
  // Exceptions combine where switches override: global {a, b} and user {b, c} give {a, b, c}.
  if (currentUser_->exceptions_) addMissing(exceptions, *currentUser_->exceptions_);
  result->exceptions_ = std::move(exceptions);
  return result;
}

void SimulatedVirusScans::postEffective(const SimulatedPost& post) const {
  post(std::string(KOAPIVirusScansConfigChangedNotification), userInfoWith(KOAPIConfigurationKey, effective()));
}

void SimulatedVirusScans::apply(const KOAPIVirusScansConfigurationProtocol& change,
                                KOAPIVirusScansConfigurationScope scope, const SimulatedPost& post) {
  std::lock_guard lock(mutex_);
  auto& state = scopeState(scope);
  auto merged = std::make_shared<SimulatedVirusScansConfiguration>(*state);
// An exception list in the change replaces the scope's whole list; `addExceptions` is the way to
// extend it.
#define KOAPI_SCANS_MERGE(Type, name, Name) \
  if (auto value = change.name()) merged->name##_ = std::move(value);
  KOAPI_VIRUS_SCANS_MEMBERS(KOAPI_SCANS_MERGE)
#undef KOAPI_SCANS_MERGE
  state = std::move(merged);
  // Runs after the swap because `effective` reads the stored scopes. A global switch that the user
  // overrides still causes a post, with the effective value unchanged.
  postEffective(post);
}

void SimulatedVirusScans::addExceptions(const std::vector<std::string>& exceptions,
                                        KOAPIVirusScansConfigurationScope scope, const SimulatedPost& post) {
  std::lock_guard lock(mutex_);
  auto& state = scopeState(scope);
  auto changed = std::make_shared<SimulatedVirusScansConfiguration>(*state);
  // An unset list has to exist before entries can be appended.
  if (!changed->exceptions_) changed->exceptions_.emplace();
  addMissing(*changed->exceptions_, exceptions);
  state = std::move(changed);
  postEffective(post);
}

void SimulatedVirusScans::removeExceptions(const std::vector<std::string>& exceptions,
                                           KOAPIVirusScansConfigurationScope scope, const SimulatedPost& post) {
  std::lock_guard lock(mutex_);
  auto& state = scopeState(scope);
  auto changed = std::make_shared<SimulatedVirusScansConfiguration>(*state);
  // An unset list stays unset. Removing an entry from the user's scope does not hide the same
  // entry in the global one, so the posted configuration may still contain it.
  if (changed->exceptions_) removeAll(*changed->exceptions_, exceptions);
  state = std::move(changed);
  postEffective(post);
}

// ----- Authorisation

bool SimulatedAuthorization::preferencesLocked() const {
  std::lock_guard lock(mutex_);
  return preferencesLocked_;
}

bool SimulatedAuthorization::fixAllUnlocked() const {
  std::lock_guard lock(mutex_);
  return fixAllUnlocked_;
}

// One-way: no method of this class sets the flag back to false, unlike the fix-all flag, which can
// be set either way.
void SimulatedAuthorization::lockPreferences() {
  std::lock_guard lock(mutex_);
  preferencesLocked_ = true;
}

void SimulatedAuthorization::setFixAllUnlocked(bool unlocked) {
  std::lock_guard lock(mutex_);
  fixAllUnlocked_ = unlocked;
}

}  // namespace koapi::simulator
