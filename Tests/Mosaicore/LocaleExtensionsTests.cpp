#include "Mosaicore/Implementation/Extensions/LocaleExtensions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(LocaleExtensionsTest, RegionAndLanguageCodesOfLocaleNames) {
  struct Case {
    const char* identifier;
    const char* region;
    std::optional<std::string> language;
  };
  const std::vector<Case> cases{
      {"de_AT.UTF-8", "AT", "de"}, {"de", "", "de"},  // a language without a region
      {"sr_RS@latin", "RS", "sr"}, {"zh_Hant_TW", "TW", "zh"},
      {"en-GB", "GB", "en"},       {"C", "", std::nullopt},
      {"POSIX", "", std::nullopt}, {"C.UTF-8", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mosaicore::userLocale(c.identifier), c.region) << c.identifier;
    EXPECT_EQ(mosaicore::langLocale(c.identifier), c.language) << c.identifier;
  }
}

// Sets locale variables of the environment for one test and puts the old values back.
class CurrentLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(CurrentLocaleTest, EnvironmentIsReadAtEachCallWithTheUsualPrecedence) {
  EXPECT_EQ(mosaicore::userLocale(), "");
  EXPECT_EQ(mosaicore::langLocale(), std::nullopt);

  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(mosaicore::userLocale(), "US");
  setenv("LC_MESSAGES", "de", 1);
  EXPECT_EQ(mosaicore::userLocale(), "");
  EXPECT_EQ(mosaicore::langLocale(), "de");
  setenv("LC_ALL", "fr_CA.UTF-8", 1);
  EXPECT_EQ(mosaicore::currentLocaleIdentifier(), "fr_CA");
  EXPECT_EQ(mosaicore::userLocale(), "CA");
  EXPECT_EQ(mosaicore::langLocale(), "fr");
  setenv("LC_ALL", "", 1);  // empty counts as unset
  EXPECT_EQ(mosaicore::langLocale(), "de");
}

}  // namespace
