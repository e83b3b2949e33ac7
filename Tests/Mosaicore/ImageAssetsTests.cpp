#include "Mosaicore/Implementation/Host/ImageAssets.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ModuleKit/Detail/ImageSearchList.h"
#include "ModuleKit/ImageSearchList.h"
#include "Tests/Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

enum class TestAssets { shared, mainOnly };

struct TestAssetName : foundation::StringIdentifier<TestAssetName> {};

}  // namespace

template <>
struct foundation::EnumTraits<TestAssets> {
  static constexpr std::array cases{
      std::pair{TestAssets::shared, std::string_view("shared")},
      std::pair{TestAssets::mainOnly, std::string_view("main-only")},
  };
};

namespace {

using mosaicore::Image;

// A class of the test program itself: its bundle is the main bundle.
struct ClassOfTheApplication {
  virtual ~ClassOfTheApplication() = default;
};

// An application folder and two plug-in bundles with overlapping images, on disk:
//   App/                 main bundle: shared, main-only
//   First.framework/     shared, plugins-both, first
//   Second.framework/    shared, plugins-both, second
class ImageAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Identifiers unique to this fixture: bundles opened once stay known to the process.
    std::string suffix = fs::path(root_).filename().string();
    firstId_ = "com.test.first." + suffix;
    secondId_ = "com.test.second." + suffix;
    previousMain_ = foundation::Bundle::main()->bundlePath();

    makeBundle("App", "com.test.app." + suffix, {"shared.png", "main-only.png"});
    makeBundle("First.framework", firstId_, {"shared.png", "plugins-both.png", "first.png"});
    makeBundle("Second.framework", secondId_, {"shared.png", "plugins-both.tiff", "second.png"});
    foundation::Bundle::setMain(root_ + "/App");
    first_ = foundation::Bundle::atPath(root_ + "/First.framework");
    second_ = foundation::Bundle::atPath(root_ + "/Second.framework");
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(second_, nullptr);
    modulekit::detail::resetImageSearchList();
  }
  void TearDown() override {
    modulekit::detail::resetImageSearchList();
    foundation::Bundle::setMain(previousMain_);
  }

  void makeBundle(const std::string& folder, const std::string& identifier, const std::vector<std::string>& images) {
    fs::create_directories(root_ + "/" + folder + "/Resources");
    std::ofstream(root_ + "/" + folder + "/Info.json") << R"({"identifier": ")" << identifier << R"("})";
    for (const auto& image : images) std::ofstream(root_ + "/" + folder + "/Resources/" + image) << "image";
  }

  std::string resource(const std::string& folder, const std::string& file) const {
    return root_ + "/" + folder + "/Resources/" + file;
  }

  testsupport::TempFolder folder_{"images"};
  std::string root_ = folder_.path();
  std::string previousMain_;
  std::string firstId_;
  std::string secondId_;
  std::shared_ptr<foundation::Bundle> first_;
  std::shared_ptr<foundation::Bundle> second_;
};

std::string pathOf(const std::shared_ptr<Image>& image) { return image ? image->path() : "<none>"; }

TEST_F(ImageAssetsTest, MainBundleComesFirstThenTheSearchListInOrder) {
  modulekit::addToImageSearchList("com.test.not-installed");  // skipped
  modulekit::addToImageSearchList(firstId_);
  modulekit::addToImageSearchList(secondId_);

  EXPECT_EQ(pathOf(Image::image("shared")), resource("App", "shared.png"));
  EXPECT_EQ(pathOf(Image::image("plugins-both")), resource("First.framework", "plugins-both.png"));
  EXPECT_EQ(pathOf(Image::image("second")), resource("Second.framework", "second.png"));
  EXPECT_EQ(Image::image("nowhere"), nullptr);
  EXPECT_EQ(Image::image("shared")->name(), "shared");

  // The order is the list's, not a fixed one.
  modulekit::detail::resetImageSearchList();
  modulekit::addToImageSearchList(secondId_);
  modulekit::addToImageSearchList(firstId_);
  EXPECT_EQ(pathOf(Image::image("plugins-both")), resource("Second.framework", "plugins-both.tiff"));
}

// A bundle the application names only by identifier is found among its plug-ins, though nothing has
// opened it by path.
TEST_F(ImageAssetsTest, BundlesNamedOnlyByIdentifierAreFoundAmongThePlugIns) {
  const std::string extraId = "com.test.extra." + fs::path(root_).filename().string();
  makeBundle("App/PlugIns/Extra.framework", extraId, {"extra.png", "plugins-both.png"});
  fs::create_directories(root_ + "/App/PlugIns/NoManifest.framework");  // skipped, like any folder that is no bundle
  modulekit::addToImageSearchList(extraId);
  modulekit::addToImageSearchList(firstId_);

  EXPECT_EQ(pathOf(Image::image("extra")), resource("App/PlugIns/Extra.framework", "extra.png"));
  EXPECT_EQ(pathOf(Image::image("plugins-both")), resource("App/PlugIns/Extra.framework", "plugins-both.png"));
  EXPECT_EQ(pathOf(Image::image("extra", extraId)), resource("App/PlugIns/Extra.framework", "extra.png"));
  EXPECT_EQ(Image::image("extra", std::string("com.test.not-installed")), nullptr);
}

TEST_F(ImageAssetsTest, NamedImagesAreTheApplicationsOwn) {
  modulekit::addToImageSearchList(firstId_);
  EXPECT_EQ(pathOf(Image::assetIdentifier("main-only")), resource("App", "main-only.png"));
  EXPECT_EQ(Image::assetIdentifier("first"), nullptr);
  EXPECT_NE(Image::image("first"), nullptr);
}

TEST_F(ImageAssetsTest, BundleByIdentifierOrByClass) {
  EXPECT_EQ(pathOf(Image::image("first", firstId_)), resource("First.framework", "first.png"));
  EXPECT_EQ(pathOf(Image::image("shared", secondId_)), resource("Second.framework", "shared.png"));
  EXPECT_EQ(Image::image("first", secondId_), nullptr);
  EXPECT_EQ(Image::image("first", std::string("com.test.unknown")), nullptr);

  EXPECT_EQ(pathOf(Image::image("main-only", typeid(ClassOfTheApplication))), resource("App", "main-only.png"));
  EXPECT_EQ(Image::image("first", typeid(ClassOfTheApplication)), nullptr);
}

TEST_F(ImageAssetsTest, IdentifiersMayBeEnumerationsOrIdentifierTypes) {
  EXPECT_EQ(pathOf(Image::image(TestAssets::mainOnly)), resource("App", "main-only.png"));
  EXPECT_EQ(pathOf(Image::image(TestAssetName{"shared"}, firstId_)), resource("First.framework", "shared.png"));
  EXPECT_EQ(pathOf(mosaicore::image(TestAssets::shared)), resource("App", "shared.png"));
}

// Names that would reach outside a bundle's resources find nothing, even where the file exists.
TEST_F(ImageAssetsTest, NamesThatLeaveTheResourcesFolderFindNothing) {
  modulekit::addToImageSearchList(firstId_);
  ASSERT_TRUE(fs::exists(root_ + "/App/Resources/../../First.framework/Resources/first.png"));
  for (const std::string& name :
       {std::string("../../First.framework/Resources/first"), std::string("../shared"), std::string("Resources/shared"),
        std::string("/etc/hostname"), std::string("shared\0.png", 11), std::string("")}) {
    EXPECT_EQ(Image::image(name), nullptr) << name;
    EXPECT_EQ(Image::assetIdentifier(name), nullptr) << name;
    EXPECT_EQ(Image::image(name, firstId_), nullptr) << name;
    EXPECT_EQ(Image::image(name, typeid(ClassOfTheApplication)), nullptr) << name;
  }
}

using ImageAssetsDeathTest = ImageAssetsTest;

TEST_F(ImageAssetsDeathTest, AMissingAssetOfTheApplicationStops) {
  EXPECT_DEATH(mosaicore::image(std::string("nowhere")), "The image asset \"nowhere\" does not exist");
}

}  // namespace
