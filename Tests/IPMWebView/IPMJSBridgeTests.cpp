#include "IPMWebView/IPMJSBridge.h"

#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "IPMWebViewTestSupport.h"
#include "Platform/AppKit/WorkspaceOpener.h"
#include "Platform/Dispatch/Precondition.h"

namespace ipmwebview::testing {
namespace {

using IPMJSBridgeTest = IPMWebViewTest;

struct BridgeCase {
  const char* message;
  bool fullDelegate;
  std::optional<std::string> answer;  // the JSON the page receives; none: no answer at all
  std::vector<std::string> calls;     // what the delegate was asked
};

// Every function of the table with good and bad data, with and without delegate support.
TEST_F(IPMJSBridgeTest, FunctionsAnswerAndFallBack) {
  const std::vector<BridgeCase> cases = {
      {R"({"function":"currentUrl"})", true, "\"" + kPage + "\"", {}},
      {R"({"function":"failedUrl"})", true, "null", {}},
      {R"({"function":"JsonRequest"})", true, R"({"k":1})", {}},
      {R"({"function":"JsonRequest"})", false, "null", {}},
      {R"({"function":"JsonDataFor","data":{"q":1}})", true, R"({"k":1})", {}},
      {R"({"function":"JsonDataFor"})", false, "null", {}},
      {R"({"function":"installVPN"})", true, "0", {}},
      {R"({"function":"installVPN"})", false, "1", {}},
      {R"({"function":"isMenubarIconVisible"})", true, "true", {}},
      {R"({"function":"getAccountInfo"})", true, R"({"name":"Ann"})", {}},
      {R"({"function":"getAccountInfo"})", false, "null", {}},
      {R"({"function":"getPartnerLogo"})", true, "\"logo.png\"", {}},
      {R"({"function":"getPartnerLogo"})", false, "null", {}},
      {R"({"function":"isImplemented","data":"openToaster"})", true, "0", {}},
      {R"({"function":"isImplemented","data":"noSuchFunction"})", true, "1", {}},
      {R"({"function":"isImplemented","data":7})", true, "1", {}},
      {R"({"function":"showToaster","data":{"width":300,"height":200}})", true, "0", {}},
      {R"({"function":"showToaster","data":"big"})", true, "1", {}},
      {R"({"function":"loginToAccount","data":{"email":"a@b.c","verified":true,"first_name":"A",)"
       R"("tickets":{"t":"v"}}})",
       true,
       "0",
       {"loginToAccount:a@b.c"}},
      {R"({"function":"loginToAccount","data":{"email":"a@b.c","verified":1,"tickets":{"t":5}}})", true, "1", {}},
      {R"({"function":"loginToAccount","data":{"verified":1,"tickets":{}}})", true, "1", {}},
      {R"({"function":"loginToAccount","data":{"email":"a@b.c","tickets":{}}})", true, "1", {}},
      {R"({"function":"loginToAccount","data":{"email":"a@b.c","verified":"yes","tickets":{}}})", true, "1", {}},
      {R"({"function":"loginToAccount","data":{"email":"a@b.c","verified":1,"last_name":3,"tickets":{}}})",
       true,
       "1",
       {}},
      {R"({"function":"loginToAccount","data":{"email":"a@b.c","verified":1,"tickets":[]}})", true, "1", {}},
      {R"({"function":"loginToAccount","data":{"email":"a@b.c","verified":1,"tickets":{}}})", false, "1", {}},
      {R"({"function":"loginToAccount","data":[1]})", true, "1", {}},
      {R"({"function":"openMainWindow"})", true, std::nullopt, {"openMainWindow"}},
      {R"({"function":"openMainWindow"})", false, std::nullopt, {}},
      {R"({"function":"actionInProgram","data":{"a":1}})", true, std::nullopt, {"actionInProgram"}},
      {R"({"function":"openNag","data":1})", true, std::nullopt, {"openNag"}},
      {R"({"function":"openToaster"})", true, std::nullopt, {"openToaster"}},
      {R"({"function":"triggerToaster"})", true, std::nullopt, {"openToaster"}},
      {R"({"function":"loginToBRTAccount","data":{"refresh_token":"tok"}})",
       true,
       std::nullopt,
       {"loginToBRTAccount:tok"}},
      {R"({"function":"loginToBRTAccount","data":{"refresh_token":1}})", true, std::nullopt, {}},
      {R"({"function":"loginToBRTAccount","data":"tok"})", true, std::nullopt, {}},
      // Messages that break the format are dropped.
      {R"(["currentUrl"])", true, std::nullopt, {}},
      {R"({"function":5})", true, std::nullopt, {}},
      {R"({"function":"currentUrl","callback":5})", true, std::nullopt, {}},
      {R"({"function":"currentUrl","id":5})", true, std::nullopt, {}},
      {R"({"function":"noSuchFunction"})", true, std::nullopt, {}},
      {R"({"function":"currentUrl")", true, std::nullopt, {}},
      {R"("currentUrl")", true, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.message) + (c.fullDelegate ? " (full delegate)" : " (bare delegate)"));
    auto pageDelegate = std::make_shared<FullDelegate>();
    auto bare = std::make_shared<BareDelegate>();
    std::shared_ptr<IPMKorveliumDelegate> used = c.fullDelegate ? std::shared_ptr<IPMKorveliumDelegate>(pageDelegate)
                                                                : std::shared_ptr<IPMKorveliumDelegate>(bare);
    auto view = shownView(used);
    post(view, c.message);
    auto scripts = answers(view);
    if (c.answer) {
      ASSERT_EQ(scripts.size(), 1u);
      EXPECT_EQ(answeredJSON(scripts[0]), *c.answer);
    } else {
      EXPECT_TRUE(scripts.empty());
    }
    EXPECT_EQ(pageDelegate->calls, c.calls);
  }
}

TEST_F(IPMJSBridgeTest, InstallFunctionsPassTheirProductCodes) {
  auto view = shownView();
  for (const char* function : {"installCleanup", "installVPN", "installPasswords", "installKWS"}) {
    post(view, std::string(R"({"function":")") + function + "\"}");
  }
  EXPECT_EQ(delegate->products, (std::vector<std::uint64_t>{1, 2, 3, 4}));
  delegate->installResult = false;
  post(view, R"({"function":"installVPN"})");
  EXPECT_EQ(answeredJSON(answers(view).back()), "1");
}

TEST_F(IPMJSBridgeTest, ShowToasterAsksTheDisplayWithMissingNumbersAsZero) {
  auto view = shownView();
  display->acceptsSize = false;
  post(view, R"({"function":"showToaster","data":{"width":320}})");
  ASSERT_EQ(display->askedSizes.size(), 1u);
  EXPECT_EQ(display->askedSizes[0], (appkit::Size{320, 0}));
  EXPECT_EQ(answeredJSON(answers(view).back()), "1");
}

TEST_F(IPMJSBridgeTest, AccountInfoOfTheWrongKindAnswersNull) {
  delegate->accountInfo = std::vector<std::any>{foundation::Number(1)};
  auto view = shownView();
  post(view, R"({"function":"getAccountInfo"})");
  EXPECT_EQ(answeredJSON(answers(view).back()), "null");
}

TEST_F(IPMJSBridgeTest, DebugOffSilencesTheToaster) {
  delegate->debug = false;
  auto view = shownView();
  post(view, R"({"function":"triggerToaster"})");
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(IPMJSBridgeTest, MessagesFromSubFramesOtherOriginsAndOfOtherKindsAreRefused) {
  auto view = shownView();
  auto& engine = engineOf(view);
  const std::string message = R"({"function":"currentUrl"})";

  webkit::FrameInfo subFrame = engine.mainFrame();
  subFrame.isMainFrame = false;
  engine.postScriptMessage("Korvelium", message, subFrame);

  webkit::FrameInfo otherOrigin = engine.mainFrame();
  otherOrigin.requestURL = foundation::URL::string("https://elsewhere.example/page");
  otherOrigin.securityOrigin = webkit::SecurityOrigin::fromURL(*otherOrigin.requestURL);
  engine.postScriptMessage("Korvelium", message, otherOrigin);

  webkit::FrameInfo otherPort = engine.mainFrame();
  otherPort.securityOrigin.port = 8443;
  engine.postScriptMessage("Korvelium", message, otherPort);

  engine.postScriptMessage("Korvelium", foundation::AnyDictionary{{"function", std::string("currentUrl")}});
  dispatch::MainLoop::runUntilIdle();
  EXPECT_TRUE(answers(view).empty());

  // The same message from the page's own main frame is answered.
  post(view, message);
  EXPECT_EQ(answers(view).size(), 1u);
}

TEST_F(IPMJSBridgeTest, FilePagesAcceptOnlyFileDocuments) {
  testsupport::TempFolder folder("ipm-page");
  std::string path = folder.write("page.html", "<html></html>");
  webkit::setDefaultWebEngineFactory([this] {
    webkit::HeadlessWebEngine::Options options;
    options.layout = [this](const webkit::HeadlessDocument&) { return bodySize; };
    return webkit::HeadlessWebEngine::create(options);  // the default transport reads files
  });
  auto view = openView(foundation::URL::fileURLWithPath(path).absoluteString());
  testsupport::pumpUntil([&] { return view->displayed(); });
  auto& engine = engineOf(view);
  webkit::FrameInfo web = engine.mainFrame();
  web.requestURL = foundation::URL::string(kPage);
  web.securityOrigin = webkit::SecurityOrigin::fromURL(*web.requestURL);
  engine.postScriptMessage("Korvelium", std::string(R"({"function":"currentUrl"})"), web);
  dispatch::MainLoop::runUntilIdle();
  EXPECT_TRUE(answers(view).empty());
  post(view, R"({"function":"currentUrl"})");
  EXPECT_EQ(answers(view).size(), 1u);
}

TEST_F(IPMJSBridgeTest, LateAnswersAreDropped) {
  delegate->holdResults = true;
  auto view = shownView();
  post(view, R"({"function":"installVPN"})");
  post(view, R"({"function":"installKWS"})");
  ASSERT_EQ(delegate->heldResults.size(), 2u);

  // The document changes before the first result comes: the new page never asked.
  transport->addPage(kServer + "/other", 200, "<html>other</html>");
  view->load(webkit::URLRequest(*foundation::URL::string(kServer + "/other")));
  testsupport::pumpUntil([&] { return engineOf(view).documentGeneration() == 2 && !view->isLoading(); });
  delegate->heldResults[0](true);
  dispatch::MainLoop::runUntilIdle();
  EXPECT_TRUE(answers(view).empty());

  // The view is gone before the second result comes: nothing answers, nothing crashes.
  auto korvelium = view->korvelium();
  display->shown.clear();
  view.reset();
  std::thread([&] { delegate->heldResults[1](true); }).join();
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(korvelium->view(), nullptr);
}

TEST_F(IPMJSBridgeTest, ResultsFromOtherThreadsAnswerOnTheMainQueue) {
  delegate->holdResults = true;
  auto view = shownView();
  post(view, R"({"function":"installVPN"})");
  std::thread([&] { delegate->heldResults[0](true); }).join();
  testsupport::pumpUntil([&] { return answers(view).size() == 1; });
  EXPECT_EQ(answeredJSON(answers(view)[0]), "0");
}

TEST_F(IPMJSBridgeTest, DisabledExportsAreIgnoredAndReportedAsNotImplemented) {
  auto view = shownView();
  IPMFactory::JSExport(3, false);
  post(view, R"({"function":"openToaster"})");
  post(view, R"({"function":"triggerToaster"})");
  post(view, R"({"function":"isImplemented","data":"openToaster"})");
  post(view, R"({"function":"isImplemented","data":"triggerToaster"})");
  EXPECT_TRUE(IPMKorvelium::isSelectorExcludedFromWebScript("triggerToaster:"));
  IPMFactory::JSExport(3, true);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"openToaster"});
  auto scripts = answers(view);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(answeredJSON(scripts[0]), "1");
  EXPECT_EQ(answeredJSON(scripts[1]), "0");
  EXPECT_EQ(IPMKorvelium::webScriptNameForSelector("triggerToaster:"), "openToaster");
  EXPECT_FALSE(IPMKorvelium::isSelectorExcludedFromWebScript("triggerToaster:"));
  EXPECT_TRUE(IPMKorvelium::isSelectorExcludedFromWebScript("noSuchMethod:"));
}

TEST_F(IPMJSBridgeTest, NavigateInProgramReplacesTheLoginCodeOnlyForTheMessageServer) {
  auto view = shownView();
  auto navigate = [&](const std::string& text) {
    post(view, R"({"function":"navigateInProgram","data":")" + text + "\"}");
    dispatch::MainLoop::runUntilIdle();
  };
  navigate("scan/smart");
  navigate(kServer + "/login?c=__AUTO-LOGIN-CODE__&again=__AUTO-LOGIN-CODE__");
  navigate("https://elsewhere.example/login?c=__AUTO-LOGIN-CODE__");
  navigate("http://ipm.mosaicore.example/login?c=__AUTO-LOGIN-CODE__");
  delegate->loginCode.reset();
  navigate(kServer + "/login?c=__AUTO-LOGIN-CODE__");
  EXPECT_EQ(delegate->navigations, (std::vector<std::string>{"scan/smart", kServer + "/login?c=CODE&again=CODE",
                                                             "https://elsewhere.example/login?c=__AUTO-LOGIN-CODE__",
                                                             "http://ipm.mosaicore.example/login?c=__AUTO-LOGIN-CODE__",
                                                             kServer + "/login?c=__AUTO-LOGIN-CODE__"}));
}

TEST_F(IPMJSBridgeTest, NavigateInBrowserOpensOnlyWebAddressesThroughTheWorkspace) {
  auto opener = std::make_shared<appkit::RecordingWorkspaceOpener>();
  appkit::WorkspaceOpener::setCurrent(opener);
  auto view = shownView();
  for (const char* address : {"https://example.org/a", "file:///etc/passwd", "javascript:alert(1)", "not an address",
                              "http://example.org/b?c=__AUTO-LOGIN-CODE__"}) {
    post(view, std::string(R"({"function":"navigateInBrowser","data":")") + address + "\"}");
  }
  post(view, R"({"function":"navigateInBrowser","data":{"url":"https://example.org"}})");
  appkit::WorkspaceOpener::setCurrent(nullptr);
  std::vector<std::string> opened;
  for (const auto& url : opener->openedURLs()) opened.push_back(url.absoluteString());
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a", "http://example.org/b?c=__AUTO-LOGIN-CODE__"}));
}

TEST_F(IPMJSBridgeTest, CloseWindowDoesNotCallTheCloseCallback) {
  auto view = shownView();
  post(view, R"({"function":"registerOnWindowClosed","id":"c1"})");
  EXPECT_TRUE(view->korvelium()->onCloseCallbackRegistered());
  post(view, R"({"function":"closeWindow","callback":"pageCallback"})");
  EXPECT_TRUE(answers(view).empty());
  EXPECT_FALSE(view->korvelium()->onCloseCallbackRegistered());
  EXPECT_EQ(display->closed.size(), 1u);
  EXPECT_FALSE(view->displayed());
}

// The answer scripts run as a page would run them.
TEST_F(IPMJSBridgeTest, AnswerScriptsRunInAPage) {
  auto view = shownView();
  post(view, R"({"function":"currentUrl","id":"r1"})");
  post(view, R"({"function":"currentUrl","id":"r2","callback":"pageCallback"})");
  post(view, R"({"function":"isMenubarIconVisible","id":"'); throw 1; ('\n</script>\u2028"})");
  post(view, R"({"function":"failedUrl"})");
  auto scripts = answers(view);
  ASSERT_EQ(scripts.size(), 4u);
  std::string all;
  for (const auto& script : scripts) all += script + ";\n";
  auto page = runInNode(all);
  if (!page) GTEST_SKIP() << "node is not installed";
  ASSERT_TRUE(page->is_array()) << page->dump();
  ASSERT_EQ(page->size(), 4u) << page->dump();
  EXPECT_EQ((*page)[0], (nlohmann::json{{"event", "currentUrl"}, {"detail", {{"data", kPage}, {"id", "r1"}}}}));
  EXPECT_EQ((*page)[1], (nlohmann::json{{"callback", true}, {"id", "r2"}, {"json", "\"" + kPage + "\""}}));
  EXPECT_EQ((*page)[2]["detail"]["id"], "'); throw 1; ('\n</script>\u2028");
  EXPECT_EQ((*page)[2]["detail"]["data"], true);
  EXPECT_EQ((*page)[3], (nlohmann::json{{"event", "failedUrl"}, {"detail", {{"data", nullptr}, {"id", ""}}}}));
}

TEST_F(IPMJSBridgeTest, StringCallbacksHandTheTextUnparsed) {
  auto view = shownView();
  auto channel = IPMJSBridgeCallback::initForFunction("currentUrl", std::nullopt, "s1", view);
  channel->executeStringCallbackWithData(foundation::AnyDictionary{{"a", foundation::Number(1)}});
  channel->executeStringCallback();
  auto scripts = answers(view);
  ASSERT_EQ(scripts.size(), 2u);
  auto page = runInNode(scripts[0] + ";\n" + scripts[1]);
  if (!page) GTEST_SKIP() << "node is not installed";
  ASSERT_EQ(page->size(), 2u) << page->dump();
  EXPECT_EQ((*page)[0]["detail"], (nlohmann::json{{"data", R"({"a":1})"}, {"id", "s1"}}));
  EXPECT_EQ((*page)[1]["detail"]["data"], "{}");
}

using IPMJSBridgeDeathTest = IPMJSBridgeTest;

TEST_F(IPMJSBridgeDeathTest, ProgrammingErrorsOfTheHostStopTheProcess) {
  auto bare = std::make_shared<BareDelegate>();
  EXPECT_DEATH(IPMKorvelium::create("", bare), "Invalid parameter not satisfying: url");
  EXPECT_DEATH(IPMKorvelium::create(kPage, std::nullopt, "", bare), "Invalid parameter not satisfying: sid");
  EXPECT_DEATH(IPMKorvelium::create(kPage, std::shared_ptr<IPMKorveliumDelegate>()),
               "Invalid parameter not satisfying: delegate");
  EXPECT_DEATH(IPMJSBridge::create(std::make_shared<BareDelegate>()), "Invalid object passed");
}

// The thread rule of message pages, checked in debug and sanitizer builds.
TEST_F(IPMJSBridgeDeathTest, ACallOffTheMainThreadStopsNamingTheCall) {
  if (!dispatch::kThreadChecks) GTEST_SKIP() << "thread checks are compiled out of this build";
  auto korvelium = IPMKorvelium::create(kPage, delegate);
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const std::vector<Case> cases = {
      {[&] { korvelium->jsonRequestWithCallback(nullptr); },
       "IPMKorvelium::jsonRequestWithCallback.* must be called on the main thread"},
      {[&] { korvelium->jsonDataFor(std::any(), nullptr); },
       "IPMKorvelium::jsonDataFor.* must be called on the main thread"},
      {[&] { (void)IPMView::create(korvelium, display); }, "IPMView::create.* must be called on the main thread"},
  };
  for (const auto& c : cases) EXPECT_DEATH(std::thread(c.call).join(), c.message);
}

}  // namespace
}  // namespace ipmwebview::testing
