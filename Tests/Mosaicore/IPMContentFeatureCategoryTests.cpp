#include "Mosaicore/Implementation/IPM/IPMContentFeatureCategory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ipmcontent::IPMContentCategories;
using mosaicore::FeatureCategories;

struct Row {
  const char* rawValue;
  FeatureCategories category;
};

// The whole table: the server's category text and the feature category it files under, so no row drifts.
TEST(IPMContentFeatureCategoryTest, EveryContentCategoryFilesUnderItsFeatureCategory) {
  const Row rows[] = {
      {"Smart Scan", FeatureCategories::security},
      {"Tollgate", FeatureCategories::privacy},
      {"BrowserDataCleaner", FeatureCategories::privacy},
      {"PrivacyAdvisor", FeatureCategories::privacy},
      {"DarkWebMonitor", FeatureCategories::privacy},
      {"JunkCleaner", FeatureCategories::performance},
      {"AntiFingerprint", FeatureCategories::privacy},
      {"Account", FeatureCategories::general},
      {"FileShield", FeatureCategories::security},
      {"WebShield", FeatureCategories::security},
      {"MailShield", FeatureCategories::security},
      {"Meshwarden", FeatureCategories::security},
      {"Ransomware", FeatureCategories::security},
      {"SecureDNS", FeatureCategories::security},
      {"Glossmender", FeatureCategories::performance},
      {"DuplicateFinder", FeatureCategories::performance},
      {"StartupManager", FeatureCategories::performance},
      {"Firewall", FeatureCategories::security},
      {"General", FeatureCategories::general},
      {"AppUninstaller", FeatureCategories::performance},
  };
  for (const auto& row : rows) {
    auto category = foundation::fromRawValue<IPMContentCategories>(std::string(row.rawValue));
    ASSERT_TRUE(category.has_value()) << row.rawValue;
    EXPECT_EQ(mosaicore::featureCategory(*category), row.category) << row.rawValue;
  }
}

}  // namespace
