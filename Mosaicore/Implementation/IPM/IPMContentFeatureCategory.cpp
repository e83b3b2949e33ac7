#include "Mosaicore/Implementation/IPM/IPMContentFeatureCategory.h"

#include <array>
#include <cstddef>

namespace mosaicore {

namespace {

using C = FeatureCategories;

// One entry per content category, in the order of its cases.
constexpr std::array<FeatureCategories, 20> kCategoryTable{
    C::security,     // smartScan
    C::privacy,      // vpn
    C::privacy,      // browserCleaner
    C::privacy,      // privacyAdvisor
    C::privacy,      // dbm
    C::performance,  // clutterCleaner
    C::privacy,      // shadeveil
    C::general,      // account
    C::security,     // fileShield
    C::security,     // webShield
    C::security,     // mailShield
    C::security,     // hns
    C::security,     // ransomware
    C::security,     // secureDNS
    C::performance,  // glossmender
    C::performance,  // duplicateFinder
    C::performance,  // startupManager
    C::security,     // firewall
    C::general,      // general
    C::performance,  // appUninstaller
};

static_assert(static_cast<std::size_t>(ipmcontent::IPMContentCategories::appUninstaller) + 1 == kCategoryTable.size(),
              "one feature category per content category");

}  // namespace

FeatureCategories featureCategory(ipmcontent::IPMContentCategories category) {
  return kCategoryTable[static_cast<std::size_t>(category)];
}

}  // namespace mosaicore
