#include "IPMWebView/IPMWindow.h"

#include <gtest/gtest.h>

#include "IPMWebViewTestSupport.h"

namespace ipmwebview::testing {
namespace {

struct Configuration : IPMWindowConfigurationProtocol {
  appkit::Rect rect;
  std::string text;
  Configuration(appkit::Rect rect, std::string text) : rect(rect), text(std::move(text)) {}
  appkit::Rect frame() const override { return rect; }
  std::string title() const override { return text; }
};

class IPMWindowTest : public IPMWebViewTest {
 protected:
  // A page of `size` shown through a window display made with `config`; answers its window.
  std::shared_ptr<appkit::Window> showPage(appkit::Size size, std::shared_ptr<IPMWindowConfigurationProtocol> config) {
    bodySize = size;
    windows = IPMWindow::create(std::move(config));
    display->window = windows;
    view = openView();
    testsupport::pumpUntil([&] { return !windows->infos().empty() && windows->infos()[0]->window; });
    return windows->infos()[0]->window;
  }

  std::shared_ptr<IPMWindow> windows;
  std::shared_ptr<IPMView> view;
};

// Content size from the measured page, else the configuration, else 600 by 400; the title bar adds 22.
TEST_F(IPMWindowTest, SizesFallBackFromThePageToTheConfigurationToTheDefault) {
  struct Case {
    appkit::Size page;
    std::optional<appkit::Rect> configured;
    appkit::Size expected;
  };
  const Case cases[] = {
      {{0, 0}, std::nullopt, {600, 400}},
      {{500, 300}, std::nullopt, {500, 322}},
      {{0, 0}, appkit::Rect(10, 20, 320, 240), {320, 240}},
      {{700, 0}, appkit::Rect(10, 20, 320, 240), {700, 240}},
      {{0, 100}, appkit::Rect(10, 20, 0, 0), {600, 122}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.page);
    std::shared_ptr<IPMWindowConfigurationProtocol> config;
    if (c.configured) config = std::make_shared<Configuration>(*c.configured, "Offer");
    auto window = showPage(c.page, config);
    EXPECT_EQ(window->frame().size, c.expected);
    EXPECT_EQ(window->title(), config ? "Offer" : "");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->delegate(), windows);
    // The page fills the window's layer-backed content view.
    ASSERT_TRUE(std::dynamic_pointer_cast<LayerView>(window->contentView()));
    EXPECT_TRUE(window->contentView()->wantsLayer());
    EXPECT_EQ(view->frame(), window->contentView()->bounds());
  }
}

TEST_F(IPMWindowTest, AnOriginOfZeroCentresTheWindow) {
  auto centred = showPage({0, 0}, std::make_shared<Configuration>(appkit::Rect(0, 0, 300, 200), ""));
  EXPECT_EQ(centred->centerCount(), 1);
  auto placed = showPage({0, 0}, std::make_shared<Configuration>(appkit::Rect(40, 50, 300, 200), ""));
  EXPECT_EQ(placed->centerCount(), 0);
  EXPECT_EQ(placed->frame().origin, (appkit::Point{40, 50}));
  EXPECT_EQ(showPage({0, 0}, nullptr)->centerCount(), 1);
}

TEST_F(IPMWindowTest, TheCloseButtonTellsThePageAndTheLastCloseClearsTheSession) {
  auto window = showPage({0, 0}, nullptr);
  windows->setCurrentSessionId(view->korvelium()->sessionId());
  post(view, R"({"function":"registerOnWindowClosed","id":"c1"})");
  window->performClose();
  testsupport::pumpUntil([&] { return windows->infos().empty(); });
  auto scripts = answers(view);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(answeredJSON(scripts[0]), "{}");
  EXPECT_TRUE(view->korvelium()->onCloseCallbackRegistered());
  EXPECT_FALSE(view->displayed());
  EXPECT_EQ(windows->currentSessionId(), "");
}

TEST_F(IPMWindowTest, ThePageClosingItselfIsNotTold) {
  auto window = showPage({0, 0}, nullptr);
  post(view, R"({"function":"registerOnWindowClosed","id":"c1"})");
  post(view, R"({"function":"closeWindow"})");
  testsupport::pumpUntil([&] { return windows->infos().empty(); });
  EXPECT_TRUE(window->isClosed());
  EXPECT_TRUE(answers(view).empty());
}

TEST_F(IPMWindowTest, ClosingAViewWithoutAWindowRemovesItsRecord) {
  windows = IPMWindow::create(nullptr);
  view = openView();
  windows->displayView(view);
  windows->closeView(view);  // runs after the display, in call order
  dispatch::MainLoop::runUntilIdle();
  EXPECT_TRUE(windows->infos().empty());
}

}  // namespace
}  // namespace ipmwebview::testing
