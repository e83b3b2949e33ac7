#include "Platform/Foundation/Bundle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ModuleKit/ModuleProtocols.h"
#include "Platform/Foundation/BundleManifest.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

namespace {

using foundation::Bundle;
using foundation::BundleErrorCode;

const std::string kFixturesDir = MODULEKIT_FIXTURES_DIR;
const std::string kTestApp = kFixturesDir + "/TestApp";
const std::string kPlugIns = kTestApp + "/PlugIns";

std::int64_t code(BundleErrorCode c) { return static_cast<std::int64_t>(c); }

TEST(BundleManifestTest, ReadsTheKnownKeysAndKeepsTheRest) {
  auto manifest = foundation::BundleManifest::parse(
      R"({"identifier": "com.ko.x", "principalClass": "X.Module", "executable": "libX.so", "other": [1]})");
  EXPECT_EQ(manifest.identifier, "com.ko.x");
  EXPECT_EQ(manifest.principalClass, "X.Module");
  EXPECT_EQ(manifest.executable, "libX.so");
  EXPECT_EQ(manifest.object["other"], nlohmann::json::array({1}));

  auto empty = foundation::BundleManifest::parse("{}");
  EXPECT_EQ(empty.identifier, std::nullopt);
  EXPECT_EQ(empty.executable, std::nullopt);
}

TEST(BundleManifestTest, RejectsBadManifestsWithAClearError) {
  for (const char* text :
       {"", "{", "[]", "\"text\"", R"({"identifier": 3})", R"({"principalClass": ""})", R"({"executable": null})",
        R"({"executable": "../libX.so"})", R"({"executable": "/usr/lib/libX.so"})", R"({"executable": ".."})"}) {
    SCOPED_TRACE(text);
    try {
      (void)foundation::BundleManifest::parse(text);
      ADD_FAILURE() << "accepted";
    } catch (const foundation::NSError& error) {
      EXPECT_EQ(error.domain, foundation::kBundleErrorDomain);
      EXPECT_EQ(error.code, code(BundleErrorCode::invalidManifest));
      EXPECT_EQ(error.localizedDescription().rfind("Invalid bundle manifest: ", 0), 0u);
    }
  }
}

TEST(BundleTest, OpensAFolderWithAManifestOnceAndNothingElse) {
  auto bundle = Bundle::atPath(kPlugIns + "/FirstScreens.framework");
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle, Bundle::atPath(kPlugIns + "/./FirstScreens.framework/"));
  EXPECT_EQ(bundle->bundleIdentifier(), "com.ko.mosaicore.tests.FirstScreens");
  EXPECT_EQ(bundle->executablePath(), kPlugIns + "/FirstScreens.framework/libFirstScreens.so");
  EXPECT_EQ(bundle->resourcePath(), kPlugIns + "/FirstScreens.framework/Resources");

  EXPECT_EQ(Bundle::atPath(kPlugIns + "/Nowhere.framework"), nullptr);
  EXPECT_EQ(Bundle::atPath(kPlugIns + "/InvalidManifest.framework"), nullptr);
  EXPECT_EQ(Bundle::atPath(kFixturesDir), nullptr);  // a folder without a manifest
}

TEST(BundleTest, MainBundleIsTheFolderTheApplicationSets) {
  Bundle::setMain(kTestApp);
  auto mainBundle = Bundle::main();
  EXPECT_EQ(mainBundle->bundlePath(), std::filesystem::path(kTestApp).lexically_normal().string());
  EXPECT_EQ(mainBundle->bundleIdentifier(), "com.ko.mosaicore.tests.ModuleHostTests");
  EXPECT_EQ(mainBundle->builtInPlugInsPath(), kPlugIns);
  EXPECT_TRUE(mainBundle->isLoaded());  // the application's code is already there
  EXPECT_EQ(Bundle::withIdentifier("com.ko.mosaicore.tests.ModuleHostTests"), mainBundle);

  // Without a manifest the main bundle still exists, with no identifier.
  Bundle::setMain(kFixturesDir);
  EXPECT_EQ(Bundle::main()->bundleIdentifier(), std::nullopt);
  EXPECT_EQ(Bundle::main()->principalClass(), nullptr);
  Bundle::setMain(kTestApp);
}

TEST(BundleTest, LoadingRegistersThePlugInsClassesOnce) {
  auto bundle = Bundle::atPath(kPlugIns + "/SecondScreens.framework");
  ASSERT_NE(bundle, nullptr);
  ASSERT_TRUE(bundle->load());
  EXPECT_TRUE(bundle->isLoaded());
  auto principal = bundle->principalClass();
  ASSERT_NE(principal, nullptr);
  EXPECT_EQ(principal->name(), "SecondScreens.SecondScreensModule");
  EXPECT_EQ(principal->typeName(), "SecondScreensModule");
  EXPECT_TRUE(principal->adopts<modulekit::UIModuleProtocol>());
  EXPECT_FALSE(principal->adopts<modulekit::BackgroundModuleProtocol>());

  bundle->loadAndReturnError();  // loaded already: the entry function does not run again
  EXPECT_EQ(foundation::ClassRegistry::shared().classNamed("SecondScreens.SecondScreensModule"), principal);
  EXPECT_EQ(Bundle::withIdentifier("com.ko.mosaicore.tests.SecondScreens"), bundle);
  EXPECT_EQ(Bundle::withIdentifier("com.ko.mosaicore.tests.Unknown"), nullptr);
}

TEST(BundleTest, LoadFailuresCarryTheLoadersText) {
  struct Case {
    std::string bundle;
    BundleErrorCode code;
    std::string text;
  };
  for (const auto& c : {Case{"MissingLibrary", BundleErrorCode::loadFailed, "cannot open shared object file"},
                        Case{"UnresolvedSymbol", BundleErrorCode::loadFailed, "undefined symbol"},
                        Case{"NoEntryFunction", BundleErrorCode::noEntryFunction, "MosaicorePluginRegister"}}) {
    SCOPED_TRACE(c.bundle);
    auto bundle = Bundle::atPath(kPlugIns + "/" + c.bundle + ".framework");
    ASSERT_NE(bundle, nullptr);
    try {
      bundle->loadAndReturnError();
      ADD_FAILURE() << "loaded";
    } catch (const foundation::NSError& error) {
      EXPECT_EQ(error.code, code(c.code));
      EXPECT_NE(error.localizedDescription().find(c.text), std::string::npos) << error.localizedDescription();
    }
    EXPECT_FALSE(bundle->isLoaded());
    EXPECT_EQ(bundle->principalClass(), nullptr);
  }

  // A bundle whose manifest names no executable has no code to load.
  auto app = Bundle::atPath(kFixturesDir + "/AppWithPlainIdentifier");
  ASSERT_NE(app, nullptr);
  try {
    app->loadAndReturnError();
    ADD_FAILURE() << "loaded";
  } catch (const foundation::NSError& error) {
    EXPECT_EQ(error.code, code(BundleErrorCode::noExecutable));
  }
}

TEST(BundleTest, FindsResourcesAndImagesByName) {
  auto bundle = Bundle::atPath(kPlugIns + "/FirstScreens.framework");
  ASSERT_NE(bundle, nullptr);
  const std::string shared = kPlugIns + "/FirstScreens.framework/Resources/shared.png";
  EXPECT_EQ(bundle->pathForImageResource("shared"), shared);
  EXPECT_EQ(bundle->pathForImageResource("shared.png"), shared);
  EXPECT_EQ(bundle->pathForResource("shared", "png"), shared);
  EXPECT_EQ(bundle->pathForResource("shared", "jpg"), std::nullopt);
  EXPECT_EQ(bundle->pathForImageResource("second"), std::nullopt);
  EXPECT_EQ(bundle->pathForImageResource(""), std::nullopt);
}

class Root : public virtual foundation::Object {};
class Left : public virtual Root {};
class Right : public virtual Root {};
class Both : public Left, public Right {};
class Unrelated : public foundation::Object {};

TEST(ClassRegistryTest, KnowsWhatAClassAdoptsBeforeAnyInstanceExists) {
  foundation::ClassRegistry registry;
  auto both = registry.registerClass<Both>("Tests.Both");
  auto unrelated = registry.registerClass<Unrelated>("Unrelated");
  EXPECT_TRUE(both->adopts<Left>());
  EXPECT_TRUE(both->adopts<Right>());
  EXPECT_TRUE(both->adopts<Root>());  // through a virtual base
  EXPECT_TRUE(both->adopts<foundation::Object>());
  EXPECT_FALSE(unrelated->adopts<Root>());
  EXPECT_EQ(unrelated->typeName(), "Unrelated");
  EXPECT_NE(std::dynamic_pointer_cast<Both>(both->createInstance()), nullptr);

  EXPECT_EQ(registry.classNamed("Tests.Both"), both);
  EXPECT_EQ(registry.classNamed("Tests.both"), nullptr);
  auto replaced = registry.registerClass<Unrelated>("Tests.Both");
  EXPECT_EQ(registry.classNamed("Tests.Both"), replaced);
}

}  // namespace
