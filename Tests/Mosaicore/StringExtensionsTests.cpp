#include "Mosaicore/Implementation/Extensions/StringExtensions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/Extensions/LocaleExtensions.h"
#include "Mosaicore/Implementation/Extensions/LocationServicesObserverContext.h"

namespace {

TEST(StringExtensionsTest, MessagingURLBecomesThePathAfterTheScheme) {
  struct Case {
    const char* url;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases{
      {"zlvpn://", "/"},
      {"zlvpn://x/y", "/x/y"},
      {"zlvpn://settings/vpn?tab=2", "/settings/vpn?tab=2"},
      {"zlvpn://a:/b", std::nullopt},  // three pieces
      {"https://example.com/x", std::nullopt},
      {"ZLVPN://x", std::nullopt},
      {"zlvpnipm://x", std::nullopt},
      {"zlvpn:/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mosaicore::ipmNavigationURLToInternalNavigationPath(c.url), c.path) << c.url;
  }
}

TEST(StringExtensionsTest, TrimmersCountUserPerceivedCharacters) {
  const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up with a skin tone: one character
  const std::string flags = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // two flags
  const std::string accented = "e\xCC\x81";  // "e" and a combining acute accent: one character
  struct Case {
    std::string text;
    std::string initials;
    std::string prefix3;
  };
  const std::vector<Case> cases{
      {"", "", ""},
      {"ab", "ab", "ab"},
      {"abc", "ab", "abc"},
      {"abcd", "ab", "abc"},
      {"abcde", "ab", "abc"},
      {thumbs + thumbs + "x", thumbs + thumbs, thumbs + thumbs + "x"},
      {thumbs + "x", thumbs + "x", thumbs + "x"},
      {flags, flags, flags},
      {accented + "tes", accented + "t", accented + "te"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mosaicore::initials(c.text), c.initials) << c.text;
    EXPECT_EQ(mosaicore::prefix(c.text, 3), c.prefix3) << c.text;
  }
  EXPECT_EQ(mosaicore::prefix("abc", 0), "");
  EXPECT_EQ(mosaicore::prefix(flags, 1), flags.substr(0, 8));
}

TEST(StringExtensionsTest, TrimmersKeepTheBytesOfBrokenText) {
  const std::string broken = "\xFF" "ab\xC3";
  std::string trimmed = mosaicore::prefix(broken, 2);
  EXPECT_EQ(trimmed, broken.substr(0, trimmed.size()));
  EXPECT_LT(trimmed.size(), broken.size());
  EXPECT_EQ(mosaicore::prefix(broken, 10), broken);
}

TEST(StringExtensionsDeathTest, NegativePrefixLengthStops) {
  EXPECT_DEATH(mosaicore::prefix("abc", -1), "must not be negative");
}

TEST(StringExtensionsTest, NonEmptyOrNilKeepsBlanks) {
  EXPECT_EQ(mosaicore::nonEmptyOrNil(""), std::nullopt);
  EXPECT_EQ(mosaicore::nonEmptyOrNil(" "), " ");
  EXPECT_EQ(mosaicore::nonEmptyOrNil("x"), "x");
}

TEST(LocaleExtensionsTest, RegionAndLanguageCodesOfLocaleNames) {
  struct Case {
    const char* identifier;
    const char* region;
    std::optional<std::string> language;
  };
  const std::vector<Case> cases{
      {"de_AT.UTF-8", "AT", "de"},
      {"de", "", "de"},  // a language without a region
      {"sr_RS@latin", "RS", "sr"},
      {"zh_Hant_TW", "TW", "zh"},
      {"en-GB", "GB", "en"},
      {"C", "", std::nullopt},
      {"POSIX", "", std::nullopt},
      {"C.UTF-8", "", std::nullopt},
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

TEST(LocationServicesObserverContextTest, CopiesShareTheWatcherAndTheirSubscriptions) {
  class Watcher : public mosaicore::LocationServicesObserverProtocol {
   public:
    std::shared_ptr<toolkit::RxObservable<bool>> locationServicesEnabled() const override { return nullptr; }
    std::shared_ptr<toolkit::RxObservable<bool>> authorized() const override { return nullptr; }
    void requestAuthorization() override {}
  };
  auto watcher = std::make_shared<Watcher>();
  mosaicore::LocationServicesObserverContext context(watcher);
  auto copy = context;
  EXPECT_EQ(copy.watcher, watcher);
  ASSERT_NE(context.dispoables, nullptr);
  EXPECT_EQ(copy.dispoables, context.dispoables);
  EXPECT_NE(mosaicore::LocationServicesObserverContext(watcher).dispoables, context.dispoables);
}

}  // namespace
