#pragma once

// The simulated back end's ransomware rules, privacy consent, virus-scan settings and authorisation
// state: its own immutable objects, and the state that reads answer from and writes change.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/AnyHashable.h"
#include "Platform/KOAPI/KOAPIPrivacyConsent.h"
#include "Platform/KOAPI/KOAPIRansomwareProtection.h"
#include "Platform/KOAPI/KOAPIVirusScansConfiguration.h"

namespace koapi::simulator {

#define KOAPI_SIMULATED_SETTING(Type, name, Name) \
  Type name() const override { return name##_; }  \
  Type name##_{};
#define KOAPI_SIMULATED_SETTINGS_CLASS(Class, Protocol, MEMBERS) \
  class Class final : public Protocol {                          \
   public:                                                       \
    MEMBERS(KOAPI_SIMULATED_SETTING)                             \
  };

// The back end's own objects: filled in once and never changed after they were handed out, so they may
// be read on any thread.
KOAPI_SIMULATED_SETTINGS_CLASS(SimulatedRansomwareShieldRules, KOAPIRansomwareShieldRulesProtocol,
                               KOAPI_RANSOMWARE_SHIELD_RULES_MEMBERS)
KOAPI_SIMULATED_SETTINGS_CLASS(SimulatedGDPRConfiguration, KOAPIGDPRConfigurationProtocol, KOAPI_GDPR_MEMBERS)
KOAPI_SIMULATED_SETTINGS_CLASS(SimulatedVirusScansConfiguration, KOAPIVirusScansConfigurationProtocol,
                               KOAPI_VIRUS_SCANS_MEMBERS)

#undef KOAPI_SIMULATED_SETTINGS_CLASS
#undef KOAPI_SIMULATED_SETTING

// Receives the name and the user info of one change notification; it must only queue them.
using SimulatedPost = std::function<void(const std::string& name, foundation::UserInfo userInfo)>;

// The ransomware shield's rules and the back end's extension categories. The rules start empty; every
// category starts with a few extensions of its kind. Usable from any thread: one mutex guards the state,
// and nothing but queueing notifications happens under it.
class SimulatedRansomware {
 public:
  // The lists of the rules a change adds to or removes from.
  enum class List { directories, extensions, applications };

  SimulatedRansomware();

  std::shared_ptr<SimulatedRansomwareShieldRules> rules() const;
  std::vector<std::string> extensionsForCategory(KOAPIRansomwareExtensionCategories category) const;
  // Replaces the extensions the back end counts in `category` (a test's choice; posts nothing).
  void setExtensionsForCategory(KOAPIRansomwareExtensionCategories category, std::vector<std::string> extensions);

  // Adds the entries not yet in the list, in their order, or removes every occurrence of the given ones;
  // then posts the ransomware notification with the new rules, also when nothing changed.
  void add(List list, const std::vector<std::string>& entries, const SimulatedPost& post);
  void remove(List list, const std::vector<std::string>& entries, const SimulatedPost& post);

 private:
  void postRules(const SimulatedPost& post) const;  // with `mutex_` held

  mutable std::mutex mutex_;
  std::shared_ptr<SimulatedRansomwareShieldRules> rules_;
  std::map<KOAPIRansomwareExtensionCategories, std::vector<std::string>> categories_;
};

// The privacy consent: every flag starts false. Usable from any thread, as above.
class SimulatedPrivacyConsent {
 public:
  SimulatedPrivacyConsent();
  std::shared_ptr<SimulatedGDPRConfiguration> read() const;
  // Merges the flags `change` sets and posts the consent notification with the merged object.
  void apply(const KOAPIGDPRConfigurationProtocol& change, const SimulatedPost& post);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<SimulatedGDPRConfiguration> state_;
};

// The virus-scan settings, one configuration per scope. The global scope starts with every switch set
// (removable volumes, archives and the automatic quarantine on, the others off) and no exceptions; the
// current user's starts with nothing set. Usable from any thread, as above.
class SimulatedVirusScans {
 public:
  SimulatedVirusScans();

  // The effective configuration: each switch from the current user's settings where set there, else the
  // global one; the global exceptions followed by the current user's that are not among them.
  std::shared_ptr<SimulatedVirusScansConfiguration> read() const;
  // The settings of one scope as they stand.
  std::shared_ptr<SimulatedVirusScansConfiguration> configuration(KOAPIVirusScansConfigurationScope scope) const;

  // Each change posts the virus-scan notification with the new effective configuration.
  void apply(const KOAPIVirusScansConfigurationProtocol& change, KOAPIVirusScansConfigurationScope scope,
             const SimulatedPost& post);
  void addExceptions(const std::vector<std::string>& exceptions, KOAPIVirusScansConfigurationScope scope,
                     const SimulatedPost& post);
  void removeExceptions(const std::vector<std::string>& exceptions, KOAPIVirusScansConfigurationScope scope,
                        const SimulatedPost& post);

 private:
  std::shared_ptr<SimulatedVirusScansConfiguration>& scopeState(KOAPIVirusScansConfigurationScope scope);
  std::shared_ptr<SimulatedVirusScansConfiguration> effective() const;  // with `mutex_` held
  void postEffective(const SimulatedPost& post) const;                  // with `mutex_` held

  mutable std::mutex mutex_;
  std::shared_ptr<SimulatedVirusScansConfiguration> global_;
  std::shared_ptr<SimulatedVirusScansConfiguration> currentUser_;
};

// What the authorisation object has been asked: whether the preferences are locked and whether the
// fix-all right is granted. Both start false. Usable from any thread.
class SimulatedAuthorization {
 public:
  bool preferencesLocked() const;
  bool fixAllUnlocked() const;
  void lockPreferences();
  void setFixAllUnlocked(bool unlocked);

 private:
  mutable std::mutex mutex_;
  bool preferencesLocked_ = false;
  bool fixAllUnlocked_ = false;
};

}  // namespace koapi::simulator
