#pragma once

// Accessibility identifiers of controls, made of the control's role and the action it stands for and
// joined by a point: "btn.ok", "tile.shadeveil".

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/KorvelUIKit/AccessibilityIdentifier.h"

namespace mosaicore::accessibility {

// The kind of control an identifier names.
enum class Role { button, radioButton, toggle, checkbox, select, view, scroll, tab, tooltip, tile };

// What a control does; written as a string literal where an action is expected, compared and hashed by
// its text. The named actions carry their own names as text, but for `keepOn` ("continue"). Plain value;
// any thread.
struct ActionType : foundation::StringIdentifier<ActionType> {
  ActionType(const char* rawValue) : StringIdentifier{rawValue} {}  // NOLINT: literals are actions
  explicit ActionType(std::string rawValue) : StringIdentifier{std::move(rawValue)} {}

  static const ActionType confirm;
  static const ActionType gotIt;
  static const ActionType ok;
  static const ActionType done;
  static const ActionType add;
  static const ActionType save;
  static const ActionType retry;
  static const ActionType cancel;
  static const ActionType back;
  static const ActionType skip;
  static const ActionType keepOn;
  static const ActionType edit;
  static const ActionType remove;
  static const ActionType open;
  static const ActionType close;
  static const ActionType more;
  static const ActionType send;
  static const ActionType update;
  static const ActionType upgrade;
  static const ActionType renew;
  static const ActionType start;
  static const ActionType stop;
  static const ActionType seeHow;
  static const ActionType help;
  static const ActionType about;
  static const ActionType uninstall;
  static const ActionType activate;
  static const ActionType turnOn;
  static const ActionType onOffSwitch;
  static const ActionType change;
  static const ActionType details;
  static const ActionType copy;
  static const ActionType support;
  static const ActionType onboard;
  static const ActionType rescan;
  static const ActionType addException;
  static const ActionType removeException;
  static const ActionType shields;
  static const ActionType postsentry;
  static const ActionType firewall;
  static const ActionType meshwarden;
  static const ActionType ransomware;
  static const ActionType preferences;
  static const ActionType subscriptions;
  static const ActionType feedback;
  static const ActionType settings;
  static const ActionType exceptions;
  static const ActionType monitor;
  static const ActionType showResults;
  static const ActionType showProgress;
  static const ActionType scan;
  static const ActionType resolve;
  static const ActionType signOut;
  static const ActionType signUp;
  static const ActionType signIn;
  static const ActionType goPremium;
  static const ActionType resendEmail;
  static const ActionType manageAccount;
  static const ActionType selectItem;
  static const ActionType selectAll;
  static const ActionType vaultBrowser;
  static const ActionType browserExtensions;
  static const ActionType passwordManager;
  static const ActionType cloudBackup;
  static const ActionType parentalControl;
  static const ActionType privacyMonitor;
  static const ActionType privacyMonitorAssistant;
  static const ActionType creditMonitor;
  static const ActionType identityProtection;
  static const ActionType darkwebMonitor;
  static const ActionType famewell;
  static const ActionType shadeveil;
  static const ActionType redurare;
};

inline const ActionType ActionType::confirm{"confirm"};
inline const ActionType ActionType::gotIt{"gotIt"};
inline const ActionType ActionType::ok{"ok"};
inline const ActionType ActionType::done{"done"};
inline const ActionType ActionType::add{"add"};
inline const ActionType ActionType::save{"save"};
inline const ActionType ActionType::retry{"retry"};
inline const ActionType ActionType::cancel{"cancel"};
inline const ActionType ActionType::back{"back"};
inline const ActionType ActionType::skip{"skip"};
inline const ActionType ActionType::keepOn{"continue"};
inline const ActionType ActionType::edit{"edit"};
inline const ActionType ActionType::remove{"remove"};
inline const ActionType ActionType::open{"open"};
inline const ActionType ActionType::close{"close"};
inline const ActionType ActionType::more{"more"};
inline const ActionType ActionType::send{"send"};
inline const ActionType ActionType::update{"update"};
inline const ActionType ActionType::upgrade{"upgrade"};
inline const ActionType ActionType::renew{"renew"};
inline const ActionType ActionType::start{"start"};
inline const ActionType ActionType::stop{"stop"};
inline const ActionType ActionType::seeHow{"seeHow"};
inline const ActionType ActionType::help{"help"};
inline const ActionType ActionType::about{"about"};
inline const ActionType ActionType::uninstall{"uninstall"};
inline const ActionType ActionType::activate{"activate"};
inline const ActionType ActionType::turnOn{"turnOn"};
inline const ActionType ActionType::onOffSwitch{"onOffSwitch"};
inline const ActionType ActionType::change{"change"};
inline const ActionType ActionType::details{"details"};
inline const ActionType ActionType::copy{"copy"};
inline const ActionType ActionType::support{"support"};
inline const ActionType ActionType::onboard{"onboard"};
inline const ActionType ActionType::rescan{"rescan"};
inline const ActionType ActionType::addException{"addException"};
inline const ActionType ActionType::removeException{"removeException"};
inline const ActionType ActionType::shields{"shields"};
inline const ActionType ActionType::postsentry{"postsentry"};
inline const ActionType ActionType::firewall{"firewall"};
inline const ActionType ActionType::meshwarden{"meshwarden"};
inline const ActionType ActionType::ransomware{"ransomware"};
inline const ActionType ActionType::preferences{"preferences"};
inline const ActionType ActionType::subscriptions{"subscriptions"};
inline const ActionType ActionType::feedback{"feedback"};
inline const ActionType ActionType::settings{"settings"};
inline const ActionType ActionType::exceptions{"exceptions"};
inline const ActionType ActionType::monitor{"monitor"};
inline const ActionType ActionType::showResults{"showResults"};
inline const ActionType ActionType::showProgress{"showProgress"};
inline const ActionType ActionType::scan{"scan"};
inline const ActionType ActionType::resolve{"resolve"};
inline const ActionType ActionType::signOut{"signOut"};
inline const ActionType ActionType::signUp{"signUp"};
inline const ActionType ActionType::signIn{"signIn"};
inline const ActionType ActionType::goPremium{"goPremium"};
inline const ActionType ActionType::resendEmail{"resendEmail"};
inline const ActionType ActionType::manageAccount{"manageAccount"};
inline const ActionType ActionType::selectItem{"selectItem"};
inline const ActionType ActionType::selectAll{"selectAll"};
inline const ActionType ActionType::vaultBrowser{"vaultBrowser"};
inline const ActionType ActionType::browserExtensions{"browserExtensions"};
inline const ActionType ActionType::passwordManager{"passwordManager"};
inline const ActionType ActionType::cloudBackup{"cloudBackup"};
inline const ActionType ActionType::parentalControl{"parentalControl"};
inline const ActionType ActionType::privacyMonitor{"privacyMonitor"};
inline const ActionType ActionType::privacyMonitorAssistant{"privacyMonitorAssistant"};
inline const ActionType ActionType::creditMonitor{"creditMonitor"};
inline const ActionType ActionType::identityProtection{"identityProtection"};
inline const ActionType ActionType::darkwebMonitor{"darkwebMonitor"};
inline const ActionType ActionType::famewell{"famewell"};
inline const ActionType ActionType::shadeveil{"shadeveil"};
inline const ActionType ActionType::redurare{"redurare"};

// The identifier "<role>.<action>".
korvelui::AccessibilityIdentifier action(const ActionType& action, Role role);

}  // namespace mosaicore::accessibility

template <>
struct foundation::EnumTraits<mosaicore::accessibility::Role> {
  using E = mosaicore::accessibility::Role;
  static constexpr std::array cases{
      std::pair{E::button, std::string_view("btn")},      std::pair{E::radioButton, std::string_view("radioBtn")},
      std::pair{E::toggle, std::string_view("toggle")},   std::pair{E::checkbox, std::string_view("checkbox")},
      std::pair{E::select, std::string_view("select")},   std::pair{E::view, std::string_view("view")},
      std::pair{E::scroll, std::string_view("scroll")},   std::pair{E::tab, std::string_view("tab")},
      std::pair{E::tooltip, std::string_view("tooltip")}, std::pair{E::tile, std::string_view("tile")},
  };
};
