#include "IPMWebView/IPMView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "IPMWebViewTestSupport.h"
#include "Platform/Foundation/UUID.h"

namespace ipmwebview::testing {
namespace {

using IPMViewTest = IPMWebViewTest;

const std::string kReplacement = kServer + "/sorry";

TEST_F(IPMViewTest, ShownPagesAreMeasuredDisplayedOnceAndLoseTheirBackground) {
  bodySize = {500, 300};
  auto view = shownView();
  EXPECT_EQ(display->shown.size(), 1u);
  EXPECT_EQ(view->requiredSize(), (appkit::Size{500, 300}));
  EXPECT_FALSE(view->drawsBackground());
  EXPECT_FALSE(view->allowsBackForwardNavigationGestures());
  // A later measurement updates the size without showing the view again.
  view->sizeValueDelivered(640.5, std::nullopt);
  EXPECT_EQ(view->requiredSize(), (appkit::Size{640.5, 300}));
  EXPECT_EQ(display->shown.size(), 1u);
}

// Responses the rules refuse are replaced by the display's page; an unknown length is shown.
TEST_F(IPMViewTest, RefusedResponsesAreReplacedOnce) {
  struct Case {
    int status;
    std::optional<std::int64_t> length;
    const char* body;
    bool shown;
  };
  const Case cases[] = {{204, std::nullopt, "", false},
                        {404, std::nullopt, "missing", false},
                        {200, 0, "", false},
                        {500, std::nullopt, "error", false},
                        {200, -1, "<html/>", true},
                        {299, std::nullopt, "<html/>", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    SetUp();
    transport->addPage(kReplacement, 200, "<html>sorry</html>");
    transport->addPage(kPage, c.status, c.body, "text/html", c.length);
    display->replacement = kReplacement;
    auto view = openView();
    auto original = view->korvelium();
    testsupport::pumpUntil([&] { return view->displayed(); });
    EXPECT_EQ(view->url()->absoluteString(), c.shown ? kPage : kReplacement);
    EXPECT_EQ(display->loadFailedCount, c.shown ? 0 : 1);
    if (!c.shown) {
      EXPECT_EQ(view->korvelium()->failedUrl(), kPage);
      EXPECT_EQ(view->korvelium()->currentUrl(), kReplacement);
      EXPECT_EQ(view->korvelium()->sessionId(), original->sessionId());
      EXPECT_NE(view->korvelium(), original);
    }
  }
}

TEST_F(IPMViewTest, AReplacementThatFailsTooLeavesTheViewEmpty) {
  transport->addPage(kPage, 404, "missing");
  display->replacement = kReplacement;  // not a page of the transport: it fails too
  auto view = openView();
  testsupport::pumpUntil([&] {
    auto requested = transport->requestedURLs();
    return requested.size() == 2 && !view->isLoading();
  });
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(display->loadFailedCount, 1);
  EXPECT_FALSE(view->displayed());
  EXPECT_FALSE(view->url().has_value());
}

TEST_F(IPMViewTest, WithoutAReplacementTheViewStaysEmpty) {
  transport->addFailure(kPage, foundation::NSError(webkit::URLErrorDomain, -1004));
  auto view = openView();
  testsupport::pumpUntil([&] { return display->loadFailedCount == 1; });
  dispatch::MainLoop::runUntilIdle();
  EXPECT_FALSE(view->displayed());
  EXPECT_TRUE(display->shown.empty());
}

// The view's own stop (here: closing while the page loads) is not a failed page.
TEST_F(IPMViewTest, StoppingTheViewIsNotAFailure) {
  transport->setHolding(true);
  display->replacement = kReplacement;
  auto view = openView();
  testsupport::pumpUntil([&] { return transport->requestedURLs().size() == 1; });
  view->IPMwillClose();
  transport->setHolding(false);
  transport->releaseHeld();
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(display->loadFailedCount, 0);
  EXPECT_EQ(transport->requestedURLs().size(), 1u);
  EXPECT_EQ(display->closed.size(), 1u);

  // A load that replaces the one in progress is not a failure either.
  transport->setHolding(true);
  auto second = openView();
  testsupport::pumpUntil([&] { return transport->requestedURLs().size() == 2; });
  second->load(webkit::URLRequest(*foundation::URL::string(kPage)));
  transport->setHolding(false);
  transport->releaseHeld();
  testsupport::pumpUntil([&] { return second->displayed(); });
  EXPECT_EQ(display->loadFailedCount, 0);
}

TEST_F(IPMViewTest, LoginCodeNavigationsAreCancelledAndTheReplacedAddressLoaded) {
  const std::string withCode = kServer + "/login?c=__AUTO-LOGIN-CODE__";
  transport->addPage(kServer + "/login?c=CODE", 200, "<html>in</html>");
  auto view = shownView();
  view->load(webkit::URLRequest(*foundation::URL::string(withCode)));
  testsupport::pumpUntil([&] { return view->url() && view->url()->absoluteString() == kServer + "/login?c=CODE"; });
  EXPECT_EQ(transport->requestedURLs(), (std::vector<std::string>{kPage, kServer + "/login?c=CODE"}));

  // Elsewhere the placeholder stays and the navigation goes ahead at once.
  const std::string elsewhere = "https://elsewhere.example/login?c=__AUTO-LOGIN-CODE__";
  transport->addPage(elsewhere, 200, "<html>x</html>");
  view->load(webkit::URLRequest(*foundation::URL::string(elsewhere)));
  testsupport::pumpUntil([&] { return view->url() && view->url()->absoluteString() == elsewhere; });
}

TEST_F(IPMViewTest, FilePagesNeedAReadableFile) {
  webkit::setDefaultWebEngineFactory([] { return webkit::HeadlessWebEngine::create(); });
  testsupport::TempFolder folder("ipm-file");
  std::string path = folder.write("page.html", "<html/>");
  auto view = openView(foundation::URL::fileURLWithPath(path).absoluteString());
  testsupport::pumpUntil([&] { return view->displayed(); });
  std::filesystem::remove(path);
  auto missing = openView(foundation::URL::fileURLWithPath(path).absoluteString());
  testsupport::pumpUntil([&] { return display->loadFailedCount == 1; });
  EXPECT_FALSE(missing->displayed());
}

TEST_F(IPMViewTest, FactoryBuildsViewsAndPagesOfOneSession) {
  auto& factory = IPMFactory::sharedInstance();
  auto first = factory->createIPMKorveliumWithURL(kPage, delegate);
  auto second = factory->createIPMKorveliumWithURL(kServer + "/next", first);
  EXPECT_EQ(second->sessionId(), first->sessionId());
  EXPECT_EQ(second->delegate(), first->delegate());
  EXPECT_EQ(foundation::UUID::uuidString(first->sessionId()).has_value(), true);
  auto view = factory->createIPMViewWithKorvelium(first, display);
  testsupport::pumpUntil([&] { return display->shown.size() == 1; });
  EXPECT_EQ(view->korvelium(), first);
  EXPECT_EQ(view->webView().get(), dynamic_cast<webkit::WebView*>(view.get()));
  EXPECT_TRUE(
      IPMViewDelegates::sharedInstance().navigationDelegate()->isValid(std::dynamic_pointer_cast<IPMView>(view)));
  EXPECT_FALSE(
      IPMViewDelegates::sharedInstance().navigationDelegate()->isValid(std::dynamic_pointer_cast<IPMView>(view)));
}

using IPMViewDeathTest = IPMViewTest;

TEST_F(IPMViewDeathTest, AScriptingObjectOfAnotherKindStopsTheProcess) {
  EXPECT_DEATH(IPMView::create(std::make_shared<BareDelegate>(), display), "Invalid object passed");
  EXPECT_DEATH(IPMKorvelium::create(kPage, std::nullopt, std::shared_ptr<IPMKorveliumProtocol>()),
               "Invalid object passed");
}

}  // namespace
}  // namespace ipmwebview::testing
