#include "Platform/AppKit/Window.h"

#include <gtest/gtest.h>

#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/WindowController.h"

namespace {

using appkit::Rect;
using appkit::Window;

class RecordingDelegate : public appkit::WindowDelegate {
 public:
  bool allowClose = true;
  int shouldCloseCalls = 0;
  int willCloseCalls = 0;
  std::shared_ptr<Window> owned;  // let go of while the window closes
  Rect sheetRect{0, 42, 10, 0};

  bool windowShouldClose(const std::shared_ptr<Window>&) override {
    ++shouldCloseCalls;
    return allowClose;
  }
  void windowWillClose(const foundation::Notification& notification) override {
    ++willCloseCalls;
    EXPECT_NE(std::dynamic_pointer_cast<Window>(notification.object), nullptr);
    owned.reset();
  }
  Rect window(const std::shared_ptr<Window>&, const std::shared_ptr<Window>&, Rect) override { return sheetRect; }
};

TEST(WindowTest, PerformCloseAsksTheDelegateAndCloseTellsItOnce) {
  auto window = Window::create();
  auto delegate = std::make_shared<RecordingDelegate>();
  window->setDelegate(delegate);
  window->makeKeyAndOrderFront();
  EXPECT_TRUE(window->isKeyWindow());

  delegate->allowClose = false;
  window->performClose();
  EXPECT_EQ(delegate->shouldCloseCalls, 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isClosed());

  delegate->allowClose = true;
  window->performClose();
  EXPECT_EQ(delegate->willCloseCalls, 1);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->isKeyWindow());
  EXPECT_EQ(appkit::Application::shared()->keyWindow(), nullptr);

  // A closed window neither asks nor tells again, until it is shown again.
  window->performClose();
  window->close();
  EXPECT_EQ(delegate->shouldCloseCalls, 2);
  EXPECT_EQ(delegate->willCloseCalls, 1);
  window->makeKeyAndOrderFront();
  window->close();
  EXPECT_EQ(delegate->willCloseCalls, 2);
}

// The owner of a window may let go of it while it is told that the window closes.
TEST(WindowTest, SurvivesItsOwnerLettingGoDuringClose) {
  auto delegate = std::make_shared<RecordingDelegate>();
  std::weak_ptr<Window> weak;
  {
    auto window = Window::create();
    weak = window;
    window->setDelegate(delegate);
    delegate->owned = window;
  }
  weak.lock()->close();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(delegate->willCloseCalls, 1);
}

TEST(WindowTest, SheetHangsWhereTheDelegateSays) {
  auto window = Window::create(Rect(100, 100, 400, 300));
  auto sheet = Window::create(Rect(0, 0, 200, 100));
  window->beginSheet(sheet);
  EXPECT_EQ(window->sheetAttachmentRect(), Rect(0, 300, 400, 0)) << "without a delegate: the top edge";
  EXPECT_EQ(sheet->frame(), Rect(200, 300, 200, 100));
  window->endSheet(sheet);
  EXPECT_EQ(window->attachedSheet(), nullptr);

  auto delegate = std::make_shared<RecordingDelegate>();
  window->setDelegate(delegate);
  window->beginSheet(sheet);
  EXPECT_EQ(window->attachedSheet(), sheet);
  EXPECT_EQ(window->sheetAttachmentRect(), delegate->sheetRect);
  EXPECT_TRUE(sheet->isVisible());
}

TEST(WindowTest, LayoutFitsTheContentKeepingTheTopLeftCorner) {
  auto window = Window::create(Rect(100, 100, 400, 300));
  window->layoutIfNeeded();
  EXPECT_EQ(window->frame(), Rect(100, 100, 400, 300)) << "content that fits changes nothing";
  window->contentView()->setFittingSize(appkit::Size{500, 200});
  window->layoutIfNeeded();
  EXPECT_EQ(window->frame(), Rect(100, 200, 500, 200));
  EXPECT_EQ(window->contentView()->frame(), Rect(0, 0, 500, 200));

  window->center();
  auto screen = Window::screenFrame();
  EXPECT_EQ(window->frame(), Rect((screen.width() - 500) / 2, (screen.height() - 200) / 2, 500, 200));
}

TEST(WindowTest, TheApplicationListsLiveWindowsAndOneKeyWindow) {
  auto a = Window::create();
  auto b = Window::create();
  {
    auto windows = appkit::Application::shared()->windows();
    EXPECT_NE(std::find(windows.begin(), windows.end(), a), windows.end());
  }
  a->makeKeyAndOrderFront();
  b->makeKeyAndOrderFront();
  EXPECT_FALSE(a->isKeyWindow());
  EXPECT_TRUE(b->isKeyWindow());
  auto* raw = b.get();
  b.reset();
  for (const auto& window : appkit::Application::shared()->windows()) EXPECT_NE(window.get(), raw);
  EXPECT_EQ(appkit::Application::shared()->keyWindow(), nullptr);
}

class CountingWindowController : public appkit::WindowController {
 public:
  std::vector<std::string> calls;
  std::optional<std::string> windowNibName() const override { return "NoSuchInterfaceFile"; }
  void loadWindow() override {
    calls.push_back("loadWindow");
    WindowController::loadWindow();
  }
  void windowDidLoad() override { calls.push_back("windowDidLoad"); }
};

TEST(WindowControllerTest, LoadsItsWindowOnceOnFirstUse) {
  auto controller = std::make_shared<CountingWindowController>();
  EXPECT_FALSE(controller->isWindowLoaded());
  auto window = controller->window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(controller->window(), window);
  EXPECT_EQ(controller->calls, (std::vector<std::string>{"loadWindow", "windowDidLoad"}));
  EXPECT_EQ(window->frame(), Window::defaultFrame()) << "without an interface file the defaults apply";

  // Without an interface-file name there is nothing to load.
  auto plain = std::make_shared<appkit::WindowController>();
  EXPECT_EQ(plain->window(), nullptr);
}

}  // namespace
