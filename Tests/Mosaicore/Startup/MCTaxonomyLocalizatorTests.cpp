#include "Mosaicore/Implementation/Startup/MCTaxonomyLocalizator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Mosaicore/Implementation/Startup/MUKAnimationSettings.h"
#include "Platform/Foundation/LocalizedStrings.h"
#include "Tests/Support/TempFolder.h"

namespace {

using mosaicore::MCTaxonomyLocalizator;

struct Taxonomy : koapi::KOAPIVirusScanDetectionTaxonomyProtocol {
  Taxonomy(std::uint32_t severity, std::vector<std::uint32_t> types) : severity_(severity), types_(std::move(types)) {}
  std::uint32_t severity() const override { return severity_; }
  std::vector<std::uint32_t> types() const override { return types_; }
  std::uint32_t severity_;
  std::vector<std::uint32_t> types_;
};

class MCTaxonomyLocalizatorTest : public ::testing::Test {
 protected:
  void SetUp() override { foundation::StringTables::setPreferredLanguagesForTesting(std::vector<std::string>{"en"}); }
  void TearDown() override {
    foundation::FrameworkBundle::setResourcePath(std::nullopt);
    foundation::StringTables::setPreferredLanguagesForTesting(std::nullopt);
  }
};

// With the framework's own table: the first type that has texts, else the severity's ".0" texts.
TEST_F(MCTaxonomyLocalizatorTest, LookUpOrderInTheShippedTable) {
  struct Case {
    std::uint32_t severity;
    std::vector<std::uint32_t> types;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {3, {12, 7}, "Ransomware"}, {3, {99, 7}, "Trojan horse"}, {3, {99}, "Malware"},
      {3, {}, "Malware"},         {1, {5}, "Low-risk item"},  // "2.5" exists, "1.5" does not
      {9, {7}, std::nullopt},                                 // no type and no ".0" entry for the severity
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.severity << " / " << c.types.size() << " types");
    auto texts = MCTaxonomyLocalizator::localize(Taxonomy(c.severity, c.types));
    ASSERT_EQ(texts.has_value(), c.title.has_value());
    if (texts) {
      EXPECT_EQ(texts->title, *c.title);
      EXPECT_FALSE(texts->text.empty());
    }
  }
  auto byId = MCTaxonomyLocalizator::localize(std::string("3.7"));
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->text, "This program pretends to be useful while it opens your computer to attackers.");
}

// An identifier counts only with both texts: a title alone is skipped for the next type.
TEST_F(MCTaxonomyLocalizatorTest, TitleWithoutDescriptionIsAbsent) {
  testsupport::TempFolder folder;
  std::filesystem::create_directories(folder / "Resources/en.lproj");
  folder.write("Resources/en.lproj/taxonomy.json",
               R"({"@4.1.title": "Only a title", "@4.2.title": "Worm", "@4.2.desc": "Spreads by itself."})");
  foundation::FrameworkBundle::setResourcePath(folder / "Resources");

  EXPECT_EQ(MCTaxonomyLocalizator::localize(std::string("4.1")), std::nullopt);
  EXPECT_EQ(MCTaxonomyLocalizator::localize(Taxonomy(4, {1, 2})),
            (mosaicore::TaxonomyText{"Worm", "Spreads by itself."}));
}

struct Settings : mosaicore::MUKAnimationSettingsProviding {
  bool animationsEnabled() const override { return true; }
  double transitionDuration() const override { return 0.25; }
  double speedFactor() const override { return speed; }
  void setSpeedFactor(double value) override { speed = value; }
  double speed = 1;
};

TEST(MUKAnimationSettingsTest, TheSlotHoldsWhatTheApplicationInstalls) {
  EXPECT_EQ(mosaicore::MUKAnimationSettings::shared(), nullptr);
  auto settings = std::make_shared<Settings>();
  mosaicore::MUKAnimationSettings::setShared(settings);
  EXPECT_EQ(mosaicore::MUKAnimationSettings::shared(), settings);
  mosaicore::MUKAnimationSettings::setShared(nullptr);
}

}  // namespace
