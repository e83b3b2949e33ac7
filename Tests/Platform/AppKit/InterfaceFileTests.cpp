#include "Platform/AppKit/InterfaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Tests/Support/TempFolder.h"

namespace {

using appkit::InterfaceFile;
using appkit::InterfaceFileError;
using appkit::Rect;
using appkit::Size;

// A bundle folder of its own under the temporary directory, with the given interface files.
class TemporaryBundle {
 public:
  TemporaryBundle() {
    std::filesystem::create_directories(folder_ / "Resources");
    folder_.write("Info.json", R"({"identifier": "com.ko.tests.InterfaceFiles"})");
  }
  void write(const std::string& name, const std::string& text) const {
    folder_.write("Resources/" + name + ".json", text);
  }
  std::shared_ptr<foundation::Bundle> bundle() const { return foundation::Bundle::atPath(folder_.path()); }

 private:
  testsupport::TempFolder folder_{"interface-files"};
};

TEST(InterfaceFileTest, ReadsEveryKeyAndLeavesMissingOnesToTheDefaults) {
  auto file = InterfaceFile::parse(
      R"({"title": "Preferences", "frame": {"x": 1, "y": 2.5, "width": 640, "height": 480},
                                       "fittingSize": {"width": 10, "height": 0}})");
  EXPECT_EQ(file.title, "Preferences");
  EXPECT_EQ(file.frame, Rect(1, 2.5, 640, 480));
  EXPECT_EQ(file.fittingSize, (Size{10, 0}));

  auto empty = InterfaceFile::parse("{}");
  EXPECT_FALSE(empty.title);
  EXPECT_FALSE(empty.frame);
  EXPECT_FALSE(empty.fittingSize);
}

TEST(InterfaceFileTest, BadFilesAreClearErrorsNamingTheKey) {
  struct Case {
    const char* text;
    const char* expected;  // part of the description
  };
  const Case cases[] = {
      {"", "file.json: "},
      {"[]", "expected an object"},
      {R"({"title": 3})", "title: expected a string"},
      {R"({"frame": {"x": 0, "y": 0, "width": 1}})", "frame"},
      {R"({"frame": {"x": 0, "y": 0, "width": -1, "height": 1}})", "frame.width: expected a length"},
      {R"({"frame": {"x": "0", "y": 0, "width": 1, "height": 1}})", "frame.x"},
      {R"({"frame": null})", "frame: expected an object"},
      {R"({"fittingSize": {"width": 1, "height": 1, "depth": 1}})", "fittingSize.depth: unknown key"},
      {R"({"titel": "typo"})", "titel: unknown key"},
  };
  for (const auto& c : cases) {
    try {
      InterfaceFile::parse(c.text, "file.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const InterfaceFileError& error) {
      EXPECT_EQ(error.file(), "file.json");
      EXPECT_NE(error.description().find(c.expected), std::string::npos) << error.description();
    }
  }
}

TEST(InterfaceFileTest, LoadsFromTheBundlesResourcesByName) {
  TemporaryBundle folder;
  folder.write("Detail", R"({"frame": {"x": 0, "y": 0, "width": 320, "height": 200}})");
  folder.write("Broken", R"({"frame": 1})");
  auto bundle = folder.bundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(InterfaceFile::load(*bundle, "Detail")->frame, Rect(0, 0, 320, 200));
  EXPECT_FALSE(InterfaceFile::load(*bundle, "Missing"));
  try {
    InterfaceFile::load(*bundle, "Broken");
    FAIL() << "a broken file loaded";
  } catch (const InterfaceFileError& error) {
    EXPECT_NE(error.file().find("Broken.json"), std::string::npos);
  }
}

class FileController : public appkit::ViewController {
 public:
  FileController(std::string name, std::shared_ptr<foundation::Bundle> bundle)
      : name_(std::move(name)), bundle_(std::move(bundle)) {}
  std::optional<std::string> nibName() const override { return name_; }
  std::shared_ptr<foundation::Bundle> nibBundle() const override { return bundle_; }
  void viewDidLoad() override { ++didLoad; }
  int didLoad = 0;

 private:
  std::string name_;
  std::shared_ptr<foundation::Bundle> bundle_;
};

TEST(ViewControllerTest, LoadsItsViewOnceFromItsInterfaceFile) {
  TemporaryBundle folder;
  folder.write("Detail",
               R"({"frame": {"x": 0, "y": 0, "width": 320, "height": 200}, "fittingSize": {"width": 1, "height": 2}})");
  auto controller = std::make_shared<FileController>("Detail", folder.bundle());
  EXPECT_FALSE(controller->isViewLoaded());
  auto view = controller->view();
  EXPECT_EQ(controller->view(), view);
  EXPECT_EQ(controller->didLoad, 1);
  EXPECT_EQ(view->frame(), Rect(0, 0, 320, 200));
  EXPECT_EQ(view->fittingSize(), (Size{1, 2}));

  auto withoutFile = std::make_shared<FileController>("Missing", folder.bundle());
  EXPECT_EQ(withoutFile->view()->frame(), Rect::zero());
}

TEST(ViewControllerTest, ChildrenAreHeldAndTheParentIsNot) {
  auto parent = std::make_shared<appkit::ViewController>();
  auto child = std::make_shared<appkit::ViewController>();
  parent->addChild(child);
  EXPECT_EQ(child->parent(), parent);
  ASSERT_EQ(parent->children().size(), 1u);
  child->removeFromParent();
  EXPECT_TRUE(parent->children().empty());
  EXPECT_EQ(child->parent(), nullptr);
}

TEST(ViewControllerDeathTest, ABrokenInterfaceFileStopsTheProcess) {
  TemporaryBundle folder;
  folder.write("Broken", R"({"frame": "wide"})");
  auto controller = std::make_shared<FileController>("Broken", folder.bundle());
  EXPECT_DEATH(controller->view(), "Fatal error: Failed to load the interface file Broken: .*frame");
}

}  // namespace
