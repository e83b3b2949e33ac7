#include "Mosaicore/Implementation/BrandDefinitions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "KouConfig/XorStream.h"
#include "Mosaicore/Implementation/KOAPIDefinitions.h"
#include "Mosaicore/Implementation/SignatureDefinitions.h"
#include "PikeEnvironments/Zem/PIKEEnvironmentProviderZem.h"
#include "Platform/Foundation/LocalizedStrings.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "Tests/Support/TempFolder.h"

namespace {

using foundation::SearchPathDomainMask;
using mosaicore::BrandDefinitions;
using pike::PIKEEnvironments;

// Points every search-path domain and the back end's folder at a temporary folder for one test.
class BrandDefinitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::FileManager::setSearchPathRootForTesting(root_);
    std::filesystem::create_directories(root_ + "/backend");
    koapi::KOAPIFactory::setLocation(koapi::KOAPIFactory::kBackEndLocation, root_ + "/backend");
  }
  void TearDown() override {
    koapi::KOAPIFactory::resetLocations();
    foundation::FileManager::setSearchPathRootForTesting(std::nullopt);
    foundation::FrameworkBundle::setResourcePath(std::nullopt);
  }

  std::string localSupport() const { return root_ + "/Local/Application Support"; }

  void write(const std::string& path, const std::string& contents, bool scrambled = false) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    foundation::Data bytes(contents.begin(), contents.end());
    if (scrambled) kouconfig::XorStream::scramble(bytes);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void writeLocalConfiguration(const std::string& json) const {
    write(localSupport() + "/Zem Lumetrail/config/com.zem.osx.lumetrail.pike.conf", json);
  }
  void writeDefaults(const std::string& json, bool scrambled = true) const {
    write(root_ + "/backend/com.zem.osx.lumetrail.pike.dfl", json, scrambled);
  }

  testsupport::TempFolder folder_{"brand"};
  std::string root_ = folder_.path();
};

std::string environment(const std::string& value) { return R"({"endpoints": {"environment": )" + value + "}}"; }

TEST_F(BrandDefinitionsTest, TheEnvironmentIsIntOnlyWhenTheFirstLayerWithTheKeySaysExactlyInt) {
  struct Case {
    const char* name;
    std::optional<std::string> local;
    std::optional<std::string> defaults;
    bool scrambledDefaults;
    PIKEEnvironments expected;
  };
  const Case cases[] = {
      {"local int over defaults prod", environment(R"("int")"), environment(R"("prod")"), true, PIKEEnvironments::int_},
      {"scrambled defaults int", std::nullopt, environment(R"("int")"), true, PIKEEnvironments::int_},
      {"defaults not scrambled", std::nullopt, environment(R"("int")"), false, PIKEEnvironments::prod},
      {"INT", environment(R"("INT")"), std::nullopt, true, PIKEEnvironments::prod},
      {"integration", environment(R"("integration")"), environment(R"("int")"), true, PIKEEnvironments::prod},
      {"not a text", environment("1"), environment(R"("int")"), true, PIKEEnvironments::prod},
      {"broken local file", std::string(R"({"endpoints": )"), environment(R"("int")"), true, PIKEEnvironments::int_},
      {"no files", std::nullopt, std::nullopt, true, PIKEEnvironments::prod},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(localSupport());
    std::filesystem::remove(root_ + "/backend/com.zem.osx.lumetrail.pike.dfl");
    if (c.local) writeLocalConfiguration(*c.local);
    if (c.defaults) writeDefaults(*c.defaults, c.scrambledDefaults);
    EXPECT_EQ(BrandDefinitions::readPikeEnvironment(), c.expected) << c.name;
  }
  // Only the local domain's configuration counts.
  std::filesystem::remove_all(localSupport());
  write(root_ + "/User/Application Support/Zem Lumetrail/config/com.zem.osx.lumetrail.pike.conf",
        environment(R"("int")"));
  EXPECT_EQ(BrandDefinitions::readPikeEnvironment(), PIKEEnvironments::prod);
}

TEST_F(BrandDefinitionsTest, StorageURLNamesTheProductFolderAndCreatesItOnlyWhenAsked) {
  auto plain = BrandDefinitions::storageURL(SearchPathDomainMask::userDomainMask, std::nullopt, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->path(), root_ + "/User/Application Support/Zem Lumetrail");
  EXPECT_FALSE(std::filesystem::exists(plain->path()));

  auto created = BrandDefinitions::storageURL(SearchPathDomainMask::localDomainMask, std::string("config/x.conf"),
                                              true);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->path(), localSupport() + "/Zem Lumetrail/config/x.conf");
  EXPECT_TRUE(std::filesystem::is_directory(created->path()));  // the whole URL becomes a directory

  write(localSupport() + "/Zem Lumetrail/blocked", "a file");
  EXPECT_FALSE(BrandDefinitions::storageURL(SearchPathDomainMask::localDomainMask, std::string("blocked/x"), true));

  foundation::FileManager::setSearchPathRootForTesting(std::nullopt);
  EXPECT_FALSE(BrandDefinitions::storageURL(SearchPathDomainMask::networkDomainMask, std::nullopt, false));
}

TEST_F(BrandDefinitionsTest, TheEndpointIDComesFromTheIdentifierFileOrIsNewEachTime) {
  std::string first = BrandDefinitions::endpointID();
  std::string second = BrandDefinitions::endpointID();
  EXPECT_TRUE(foundation::UUID::uuidString(first)) << first;
  EXPECT_NE(first, second);

  write(localSupport() + "/com.brantfield.data/endpoint_uuid", "  2F0C7B2A-4D1E-4B6F-9A3C-8E5D7F1B2C4A\r\n");
  EXPECT_EQ(BrandDefinitions::endpointID(), "2F0C7B2A-4D1E-4B6F-9A3C-8E5D7F1B2C4A");
  write(localSupport() + "/com.brantfield.data/endpoint_uuid", "\xFF\xFE\x31");  // not text in any encoding
  EXPECT_TRUE(foundation::UUID::uuidString(BrandDefinitions::endpointID()));
}

TEST_F(BrandDefinitionsTest, TheAccountPlatformURLsComeFromTheChosenEnvironment) {
  auto provider = pike::PIKEEnvironmentProviderZem().endpoints(BrandDefinitions::pikeEnvironment());
  EXPECT_EQ(BrandDefinitions::ssoURL(), provider->endpoint(pike::PIKEEndpoints::sso));
  EXPECT_EQ(BrandDefinitions::qirURL(), provider->endpoint(pike::PIKEEndpoints::qir));
  EXPECT_EQ(BrandDefinitions::wendURL(), provider->endpoint(pike::PIKEEndpoints::wend));
  auto urls = BrandDefinitions::allPikeURLs();
  ASSERT_EQ(urls.size(), 7u);
  EXPECT_EQ(urls[2], BrandDefinitions::ssoURL());
  EXPECT_EQ(urls[6], BrandDefinitions::wendURL());
  for (auto excluded : {pike::PIKEEndpoints::help, pike::PIKEEndpoints::branding}) {
    EXPECT_EQ(std::count(urls.begin(), urls.end(), provider->endpoint(excluded)), 0);
  }
  // Read once per process: a configuration written now changes nothing.
  PIKEEnvironments before = BrandDefinitions::pikeEnvironment();
  writeLocalConfiguration(environment(before == PIKEEnvironments::prod ? R"("int")" : R"("prod")"));
  EXPECT_EQ(BrandDefinitions::pikeEnvironment(), before);
}

TEST_F(BrandDefinitionsTest, ConstantsThatAreBuiltFromOthersAgree) {
  EXPECT_EQ(BrandDefinitions::logConfigOverwritePath, "/" + std::string(BrandDefinitions::ProductNameNonLocalized) +
                                                          "/config/" +
                                                          std::string(BrandDefinitions::logConfigFileName) + ".conf");
  EXPECT_EQ(BrandDefinitions::koapiXpcName, mosaicore::KOAPIDefinitions::koapiXpcName);
  EXPECT_EQ(BrandDefinitions::koapiXpcName, std::string(BrandDefinitions::bundleIdentifier) + ".api.xpc");
  EXPECT_EQ(mosaicore::SignatureDefinitions::bundleId, BrandDefinitions::bundleIdentifier);
  EXPECT_EQ(mosaicore::SignatureDefinitions::teamId().size(), 10u);
  EXPECT_TRUE(foundation::UUID::uuidString(BrandDefinitions::tenantID()));
  EXPECT_EQ(BrandDefinitions::CustomURLSchemes(), (std::vector<std::string>{"zlvpn://"}));
  EXPECT_EQ(BrandDefinitions::OpenVPNURL().absoluteString(), "zlvpn://open");
  EXPECT_EQ(BrandDefinitions::CleanupOpenURL()->absoluteString(), "zem-brisko://open");
  EXPECT_EQ(BrandDefinitions::subscritpionWithdrawalURL().scheme(), "https");
}

TEST_F(BrandDefinitionsTest, TheLocalizedProductNameFallsBackToTheBrandName) {
  foundation::FrameworkBundle::setResourcePath(root_ + "/NoResources");
  EXPECT_EQ(BrandDefinitions::ProductNameLocalized(), "Zem Lumetrail");
  write(root_ + "/Resources/en.lproj/Localizable.json", R"({"product_paid": "Zem Lumetrail Premium"})");
  foundation::StringTables::setPreferredLanguagesForTesting(std::vector<std::string>{"en"});
  foundation::FrameworkBundle::setResourcePath(root_ + "/Resources");
  EXPECT_EQ(BrandDefinitions::ProductNameLocalized(), "Zem Lumetrail Premium");
  foundation::StringTables::setPreferredLanguagesForTesting(std::nullopt);
}

}  // namespace
