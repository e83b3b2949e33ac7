#pragma once

// The closed vocabularies that the message server, the content cache and the host share: placements,
// content categories, title highlights, button colour schemes and event types. Each is an enumeration
// with text raw values (`foundation::rawValue`, `foundation::fromRawValue`, exact and case-sensitive) and
// reads and writes as its raw value in JSON.

#include <array>
#include <string_view>
#include <utility>

#include "Platform/Foundation/RawRepresentable.h"

namespace ipmcontent {

// Where an item is shown: the dashboard or the message list.
enum class IPMContentPlacement { dashboard, messages };

// The content category of an item, as the server names it. The raw values are the server's words, not
// the case names ("Smart Scan" holds a blank; `vpn` is "Tollgate").
enum class IPMContentCategories {
  smartScan,
  vpn,
  browserCleaner,
  privacyAdvisor,
  dbm,
  clutterCleaner,
  shadeveil,
  account,
  fileShield,
  webShield,
  mailShield,
  hns,
  ransomware,
  secureDNS,
  glossmender,
  duplicateFinder,
  startupManager,
  firewall,
  general,
  appUninstaller,
};

// The emphasis of an item's title, taken from the title's markup.
enum class IPMContentHighlight { ok, attention, critical, premium };

// The colour scheme of an item's button.
enum class IPMContentColorSchemes { premium, primary, secondary };

// What happened to an item: its button was used, it was closed, it was fetched, or it was shown.
enum class IPMContentEventTypes { action, close, download, view };

}  // namespace ipmcontent

template <>
struct foundation::EnumTraits<ipmcontent::IPMContentPlacement> {
  using E = ipmcontent::IPMContentPlacement;
  static constexpr std::array cases{
      std::pair{E::dashboard, std::string_view("dashboard")},
      std::pair{E::messages, std::string_view("messages")},
  };
};

template <>
struct foundation::EnumTraits<ipmcontent::IPMContentCategories> {
  using E = ipmcontent::IPMContentCategories;
  static constexpr std::array cases{
      std::pair{E::smartScan, std::string_view("Smart Scan")},
      std::pair{E::vpn, std::string_view("Tollgate")},
      std::pair{E::browserCleaner, std::string_view("BrowserDataCleaner")},
      std::pair{E::privacyAdvisor, std::string_view("PrivacyAdvisor")},
      std::pair{E::dbm, std::string_view("DarkWebMonitor")},
      std::pair{E::clutterCleaner, std::string_view("JunkCleaner")},
      std::pair{E::shadeveil, std::string_view("AntiFingerprint")},
      std::pair{E::account, std::string_view("Account")},
      std::pair{E::fileShield, std::string_view("FileShield")},
      std::pair{E::webShield, std::string_view("WebShield")},
      std::pair{E::mailShield, std::string_view("MailShield")},
      std::pair{E::hns, std::string_view("Meshwarden")},
      std::pair{E::ransomware, std::string_view("Ransomware")},
      std::pair{E::secureDNS, std::string_view("SecureDNS")},
      std::pair{E::glossmender, std::string_view("Glossmender")},
      std::pair{E::duplicateFinder, std::string_view("DuplicateFinder")},
      std::pair{E::startupManager, std::string_view("StartupManager")},
      std::pair{E::firewall, std::string_view("Firewall")},
      std::pair{E::general, std::string_view("General")},
      std::pair{E::appUninstaller, std::string_view("AppUninstaller")},
  };
};

template <>
struct foundation::EnumTraits<ipmcontent::IPMContentHighlight> {
  using E = ipmcontent::IPMContentHighlight;
  static constexpr std::array cases{
      std::pair{E::ok, std::string_view("ok")},
      std::pair{E::attention, std::string_view("attention")},
      std::pair{E::critical, std::string_view("critical")},
      std::pair{E::premium, std::string_view("premium")},
  };
};

template <>
struct foundation::EnumTraits<ipmcontent::IPMContentColorSchemes> {
  using E = ipmcontent::IPMContentColorSchemes;
  static constexpr std::array cases{
      std::pair{E::premium, std::string_view("premium")},
      std::pair{E::primary, std::string_view("primary")},
      std::pair{E::secondary, std::string_view("secondary")},
  };
};

template <>
struct foundation::EnumTraits<ipmcontent::IPMContentEventTypes> {
  using E = ipmcontent::IPMContentEventTypes;
  static constexpr std::array cases{
      std::pair{E::action, std::string_view("action")},
      std::pair{E::close, std::string_view("close")},
      std::pair{E::download, std::string_view("download")},
      std::pair{E::view, std::string_view("view")},
  };
};
