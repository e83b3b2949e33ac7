/*
 * Checks how a text is looked up by key in tables stored as one JSON file per language and table.
 * The lookup goes through the preferred languages, then English, then Base, and ends with the
 * given value or the key itself. The preferred languages and the framework's resource path are
 * static settings, so the fixture resets both after each test.
 */
#include "Platform/Foundation/LocalizedStrings.h"

#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/TempFolder.h"

namespace {

using foundation::FrameworkBundle;
using foundation::StringTables;

// GoogleTest builds a new fixture object for every test, so each one gets its own folder and set
// of tables.
class LocalizedStringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write("en", "Localizable", R"({"greeting": "Hello", "only_en": "English"})");
    write("de", "Localizable", R"({"greeting": "Hallo"})");
    write("pt_BR", "Localizable", R"({"greeting": "Olá"})");
    write("Base", "Localizable", R"({"base_only": "Base"})");
    write("en", "Errors", R"({"greeting": "Error table"})");
    write("fr", "Localizable", R"({"greeting": 42})");  // not a table of texts
  }
  // Without this reset the languages and the folder would carry over into later tests of the same
  // program, and the folder path would point to another test's files.
  void TearDown() override {
    StringTables::setPreferredLanguagesForTesting(std::nullopt);
    FrameworkBundle::setResourcePath(std::nullopt);
  }
  void write(const std::string& language, const std::string& table, const std::string& json) {
    resources_.write(language + ".lproj/" + table + ".json", json);
  }
  // The languages set here stay in force until the next call or TearDown. An empty value stands
  // for no fallback text, so a missing key then answers itself.
  std::string lookUp(const std::vector<std::string>& languages, const std::string& key, const std::string& value = {},
                     const std::string& table = "Localizable") {
    StringTables::setPreferredLanguagesForTesting(languages);
    return StringTables::localizedString(resources_.path(), key, value, table);
  }

  testsupport::TempFolder resources_{"strings"};
};

TEST_F(LocalizedStringsTest, LooksUpThePreferredLanguagesThenEnglishAndBase) {
  // There is no de_DE folder, so the region is dropped and "de" is used.
  EXPECT_EQ(lookUp({"de_DE"}, "greeting"), "Hallo");
  EXPECT_EQ(lookUp({"pt_BR"}, "greeting"), "Olá");
  // Another region of the same language does not count: pt_PT does not take pt_BR, and with no
  // plain "pt" folder the English text is used.
  EXPECT_EQ(lookUp({"pt_PT"}, "greeting"), "Hello");
  // The fallback works key by key: the German table exists but lacks this key.
  EXPECT_EQ(lookUp({"de"}, "only_en"), "English");
  // English is tried first even with no preferred language, but lacks the key, so Base answers.
  EXPECT_EQ(lookUp({}, "base_only"), "Base");
  EXPECT_EQ(lookUp({"de"}, "greeting", {}, "Errors"), "Error table");
  // A table that is not a JSON object of texts counts as empty.
  EXPECT_EQ(lookUp({"fr"}, "greeting"), "Hello");
}

TEST_F(LocalizedStringsTest, AMissingKeyAnswersTheValueOrElseTheKey) {
  EXPECT_EQ(lookUp({"de"}, "missing_key"), "missing_key");
  EXPECT_EQ(lookUp({"de"}, "missing_key", "Fallback"), "Fallback");
  // A table that does not exist behaves like one without the key.
  EXPECT_EQ(lookUp({"de"}, "greeting", {}, "NoSuchTable"), "greeting");
}

TEST_F(LocalizedStringsTest, TheFrameworkBundleUsesTheFolderItIsGiven) {
  StringTables::setPreferredLanguagesForTesting(std::vector<std::string>{"de"});
  FrameworkBundle::setResourcePath(resources_.path());
  EXPECT_EQ(FrameworkBundle::resourcePath(), resources_.path());
  EXPECT_EQ(FrameworkBundle::localizedString("greeting"), "Hallo");
  // This test program does not load the framework library, so without a folder there is nothing to read.
  FrameworkBundle::setResourcePath(std::nullopt);
  // Clearing the folder takes effect at once: "Hallo", found just above, is no longer answered.
  EXPECT_FALSE(FrameworkBundle::resourcePath());
  EXPECT_EQ(FrameworkBundle::localizedString("greeting", "Default"), "Default");
}

}  // namespace
