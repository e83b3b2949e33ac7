/*
 * Drives a WebView through a headless engine and a transport that answers from registered pages,
 * and checks what its navigation delegate, script completions and message handlers see. A load
 * passes from the view to the engine and on to the transport, and comes back as delegate callbacks
 * that are recorded as text lines. Those callbacks need the main loop to run, so the navigation
 * tests start a load, pump until it has settled and only then compare the lines. Further tests use
 * the file and default transports directly, break the main-thread rule on purpose, and compare
 * security origins and view keys.
 */
#include "Platform/WebKit/HeadlessWebEngine.h"

#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/Number.h"
#include "Platform/WebKit/WebView.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/TempFolder.h"

namespace webkit {
namespace {

const std::string kPage = "https://pages.example/a";

// Records every callback as one line; decides as told, optionally from another thread.
struct RecordingDelegate : NavigationDelegate {
  // Tests compare these lines by exact text and position, so changing a format or adding a line to
  // a callback changes what they must expect.
  std::vector<std::string> events;
  NavigationActionPolicy action = NavigationActionPolicy::allow;
  NavigationResponsePolicy response = NavigationResponsePolicy::allow;
  bool decideOnAnotherThread = false;
  // Stays empty until a response policy has been asked for, and then keeps the status of the
  // latest response.
  std::optional<int> lastStatus;

  void decidePolicyForNavigationAction(const std::shared_ptr<WebView>&, const NavigationAction& a,
                                       std::function<void(NavigationActionPolicy)> handler) override {
    events.push_back("action " + a.request.url.absoluteString());
    decide(handler, action);
  }
  void decidePolicyForNavigationResponse(const std::shared_ptr<WebView>&, const NavigationResponse& r,
                                         std::function<void(NavigationResponsePolicy)> handler) override {
    events.push_back("response");
    lastStatus = r.response.statusCode;
    decide(handler, response);
  }
  void didStartProvisionalNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>&) override {
    events.push_back("start");
  }
  void didCommitNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>&) override {
    events.push_back("commit");
  }
  void didFinishNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>& n) override {
    // The URL is taken from the navigation, not from the view, so that with two overlapping loads
    // the line tells which one ended.
    events.push_back("finish " + n->request().url.absoluteString());
  }
  void didFailProvisionalNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>& n,
                                    const foundation::NSError& e) override {
    events.push_back("failProvisional " + n->request().url.absoluteString() + " " + e.domain + " " +
                     std::to_string(e.code));
  }
  void didFailNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>&,
                         const foundation::NSError& e) override {
    events.push_back("fail " + std::to_string(e.code));
  }

  // Answers on the calling thread or on a helper thread. The join blocks the callback until the
  // helper has answered twice, so a handler that waited for the calling thread would deadlock
  // here.
  template <class Policy>
  void decide(std::function<void(Policy)> handler, Policy policy) {
    if (decideOnAnotherThread) {
      std::thread([handler, policy] {
        handler(policy);
        handler(policy);  // a second answer is ignored
      }).join();
    } else {
      handler(policy);
    }
  }
};

struct Recorder : ScriptMessageHandler {
  std::vector<ScriptMessage> messages;
  void userContentController(const std::shared_ptr<UserContentController>&, const ScriptMessage& m) override {
    messages.push_back(m);
  }
};

// Wires one view, one delegate and one transport together for each test. The transport knows only
// kPage at the start; a test that needs another page adds it.
class HeadlessWebEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transport = std::make_shared<StaticPageTransport>();
    transport->addPage(kPage, 200, "<p>a</p>");
    auto configuration = WebViewConfiguration::create();
    // The factory reads the transport member when it is called, which is why the transport is
    // created before the view.
    configuration->engineFactory = [this] {
      HeadlessWebEngine::Options options;
      options.transport = transport;
      // The fractions show how sizes reach scripts: 320.4 is read as 320 and 99.6 as 100, so they
      // are rounded to the nearest integer; cutting off the fraction would give 99.
      options.layout = [](const HeadlessDocument&) { return appkit::Size{320.4, 99.6}; };
      return HeadlessWebEngine::create(options);
    };
    view = WebView::create(appkit::Rect::zero(), configuration);
    delegate = std::make_shared<RecordingDelegate>();
    view->setNavigationDelegate(delegate);
  }
  // Runs work still queued while the fixture's members exist, since GoogleTest calls TearDown
  // before it destroys the fixture.
  void TearDown() override { dispatch::MainLoop::runUntilIdle(); }

  // The cast holds only because the configuration's factory creates this engine type. The
  // reference does not keep the engine alive, so use it while the view exists.
  HeadlessWebEngine& engine() { return *std::dynamic_pointer_cast<HeadlessWebEngine>(view->engine()); }
  // The URL must parse, because the optional is dereferenced unchecked.
  void load(const std::string& url) { view->load(URLRequest(*foundation::URL::string(url))); }
  // As a pump condition this also runs the loop itself. Once loading has ended, a nonzero result
  // from the loop means another round, so callbacks queued late are delivered before a test reads
  // the events.
  bool settled() { return !view->isLoading() && dispatch::MainLoop::runUntilIdle() == 0; }

  std::shared_ptr<StaticPageTransport> transport;
  std::shared_ptr<WebView> view;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(HeadlessWebEngineTest, ANavigationRunsItsStepsInOrderAndNeverInsideLoad) {
  load(kPage);
  // The view already counts as loading when load returns, but even the action policy is asked only
  // later, from the main loop.
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_TRUE(view->isLoading());
  testsupport::pumpUntil([&] { return settled(); });
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{"action " + kPage, "start", "response", "commit", "finish " + kPage}));
  EXPECT_EQ(delegate->lastStatus, 200);
  EXPECT_EQ(view->url()->absoluteString(), kPage);
  EXPECT_EQ(view->documentGeneration(), 1u);
}

TEST_F(HeadlessWebEngineTest, DecisionsMayComeFromAnotherThreadOnce) {
  delegate->decideOnAnotherThread = true;
  load(kPage);
  testsupport::pumpUntil([&] { return settled(); });
  EXPECT_EQ(delegate->events.back(), "finish " + kPage);
  // Both policy questions are answered twice here. Five events are one full run of action, start,
  // response, commit and finish; acting on a second answer would add more.
  EXPECT_EQ(delegate->events.size(), 5u);
}

TEST_F(HeadlessWebEngineTest, RefusalsAndTransferFailuresReportThePlatformsCodes) {
  delegate->response = NavigationResponsePolicy::cancel;
  load(kPage);
  testsupport::pumpUntil([&] { return settled(); });
  EXPECT_EQ(delegate->events.back(), "failProvisional " + kPage + " WebKitErrorDomain 102");
  // Refusing the response ends the load before commit, so the view has no URL to show yet.
  EXPECT_FALSE(view->url().has_value());

  // A refused action never starts and reports nothing.
  delegate->events.clear();
  delegate->action = NavigationActionPolicy::cancel;
  load(kPage);
  testsupport::pumpUntil([&] { return settled(); });
  EXPECT_EQ(delegate->events, std::vector<std::string>{"action " + kPage});

  delegate->events.clear();
  delegate->action = NavigationActionPolicy::allow;
  // This URL was never added to the transport, which therefore fails the load with -1003, the code
  // for a host that cannot be found.
  load("https://unknown.example/");
  testsupport::pumpUntil([&] { return settled(); });
  EXPECT_EQ(delegate->events.back(), "failProvisional https://unknown.example/ NSURLErrorDomain -1003");
}

TEST_F(HeadlessWebEngineTest, StopAndReplacingLoadsCancelTheLoadInProgress) {
  transport->setHolding(true);
  load(kPage);
  // Waiting for the request ensures the load is in the transport's hands when it is stopped;
  // stopping right after load would catch it before any policy was asked.
  testsupport::pumpUntil([&] { return transport->requestedURLs().size() == 1; });
  view->stopLoading();
  EXPECT_FALSE(view->isLoading());
  transport->releaseHeld();  // a late answer for a stopped load is ignored
  testsupport::pumpUntil([&] { return settled(); });
  EXPECT_EQ(delegate->events.back(), "failProvisional " + kPage + " NSURLErrorDomain -999");

  delegate->events.clear();
  transport->addPage("https://pages.example/b", 200, "b");
  load(kPage);
  // The count includes the request of the stopped load, so the second one brings it to 2.
  testsupport::pumpUntil([&] { return transport->requestedURLs().size() == 2; });
  transport->setHolding(false);
  load("https://pages.example/b");
  // Released only after the second load has replaced the first, so the answer for the first page
  // comes too late to be shown.
  transport->releaseHeld();
  testsupport::pumpUntil([&] { return settled(); });
  // Entries 0 and 1 are the first load's action and start; its cancellation, -999, comes next,
  // before the new load finishes.
  EXPECT_EQ(delegate->events[2], "failProvisional " + kPage + " NSURLErrorDomain -999");
  EXPECT_EQ(delegate->events.back(), "finish https://pages.example/b");
  EXPECT_EQ(view->url()->absoluteString(), "https://pages.example/b");
}

TEST_F(HeadlessWebEngineTest, FilesLoadWithoutAStatusAndMissingFilesFail) {
  testsupport::TempFolder folder("webkit-page");
  std::string path = folder.write("page.html", "<html/>");
  FilePageTransport files;
  std::optional<PageLoad> page;
  std::optional<foundation::NSError> error;
  // The completion runs before load returns, so no pumping is needed. It assigns both variables
  // each time, so a later call also clears what the earlier one left.
  files.load(URLRequest(foundation::URL::fileURLWithPath(path)), [&](auto p, auto e) { page = p, error = e; });
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->response.isHTTP());
  // The seven bytes of "<html/>".
  EXPECT_EQ(page->response.expectedContentLength, 7);
  EXPECT_EQ(page->response.mimeType, "text/html");
  std::remove(path.c_str());
  files.load(URLRequest(foundation::URL::fileURLWithPath(path)), [&](auto p, auto e) { page = p, error = e; });
  EXPECT_FALSE(page);
  EXPECT_EQ(error->code, URLErrorCode::fileDoesNotExist);
  DefaultPageTransport fallback;
  fallback.load(URLRequest(*foundation::URL::string("ftp://x.example/")), [&](auto p, auto e) { page = p, error = e; });
  // The previous call left fileDoesNotExist here, so the new code shows that this completion ran
  // as well.
  EXPECT_EQ(error->code, URLErrorCode::unsupportedURL);
}

TEST_F(HeadlessWebEngineTest, ScriptsRunInTheShownDocumentAndMessagesReachTheirChannel) {
  load(kPage);
  testsupport::pumpUntil([&] { return settled(); });
  std::vector<std::any> results;
  std::optional<foundation::NSError> failure;
  view->evaluateJavaScript("document.body.offsetWidth;", [&](const std::any& r, const auto&) { results.push_back(r); });
  view->evaluateJavaScript("document.body.offsetHeight;",
                           [&](const std::any& r, const auto&) { results.push_back(r); });
  view->evaluateJavaScript("alert(1)", [&](const std::any&, const auto& e) { failure = e; });
  // Waiting for the last script is enough only because completions arrive in the order the scripts
  // were submitted; the two sizes must be in by then.
  testsupport::pumpUntil([&] { return failure.has_value(); });
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(std::any_cast<foundation::Number>(results[0]).intValue(), 320);
  EXPECT_EQ(std::any_cast<foundation::Number>(results[1]).intValue(), 100);
  EXPECT_EQ(failure->code, WKErrorCode::javaScriptExceptionOccurred);
  // Each evaluated script is logged with the generation of the document it ran in, which is 1
  // after a single committed load.
  EXPECT_EQ(engine().evaluatedScripts().back().documentGeneration, 1u);

  auto recorder = std::make_shared<Recorder>();
  view->configuration()->userContentController->addScriptMessageHandler(recorder, "channel");
  engine().postScriptMessage("channel", std::string("hello"));
  engine().postScriptMessage("other", std::string("dropped"));
  testsupport::pumpUntil([&] { return !recorder->messages.empty(); });
  // The message for "other" was posted second and has no handler. Draining the loop gives it the
  // chance to arrive wrongly before the count is checked.
  dispatch::MainLoop::runUntilIdle();
  ASSERT_EQ(recorder->messages.size(), 1u);
  const auto& message = recorder->messages[0];
  EXPECT_EQ(std::any_cast<std::string>(message.body), "hello");
  EXPECT_TRUE(message.frameInfo.isMainFrame);
  // Port 0 stands for a URL that names no port, as kPage does.
  EXPECT_EQ(message.frameInfo.securityOrigin, (SecurityOrigin{"https", "pages.example", 0}));
  EXPECT_EQ(message.webView.lock(), view);
}

using HeadlessWebEngineDeathTest = HeadlessWebEngineTest;

// The thread rule of web views, their engine and their user content, checked in debug and sanitizer builds.
TEST_F(HeadlessWebEngineDeathTest, ACallOffTheMainThreadStopsNamingTheCall) {
  if (!dispatch::kThreadChecks) GTEST_SKIP() << "thread checks are compiled out of this build";
  struct Case {
    std::function<void()> call;
    // A regular expression matched against what the dying process writes to its error output.
    const char* message;
  };
  const std::vector<Case> cases = {
      {[&] { load(kPage); }, "WebView::load.* must be called on the main thread"},
      {[&] { engine().postScriptMessage("channel", std::string("hi")); },
       "HeadlessWebEngine::postScriptMessage.* must be called on the main thread"},
      {[&] {
         view->configuration()->userContentController->addScriptMessageHandler(std::make_shared<Recorder>(), "c");
       },
       "UserContentController::addScriptMessageHandler.* must be called on the main thread"},
  };
  // EXPECT_DEATH runs the call in a child process, so a stop there leaves this process and the
  // later cases untouched.
  for (const auto& c : cases) EXPECT_DEATH(std::thread(c.call).join(), c.message);
}

TEST(SecurityOriginTest, DefaultPortsAndCaseDoNotMatter) {
  // Scheme and host are compared without regard to case, and 443 counts as no port for https,
  // while 8443 or a different scheme makes another origin.
  EXPECT_EQ(SecurityOrigin::fromURL(*foundation::URL::string("HTTPS://Pages.Example:443/x")),
            SecurityOrigin::fromURL(*foundation::URL::string("https://pages.example/y")));
  EXPECT_NE(SecurityOrigin::fromURL(*foundation::URL::string("https://pages.example:8443/")),
            SecurityOrigin::fromURL(*foundation::URL::string("https://pages.example/")));
  EXPECT_NE(SecurityOrigin::fromURL(*foundation::URL::string("http://pages.example/")),
            SecurityOrigin::fromURL(*foundation::URL::string("https://pages.example/")));
}

TEST(WebViewTest, OnlyDrawsBackgroundIsAKey) {
  auto view = WebView::create(appkit::Rect::zero(), nullptr);
  view->setValue(foundation::Number(false), "drawsBackground");
  EXPECT_FALSE(view->drawsBackground());
  // An unknown key throws even with a valid value, and the known key throws when the value is not
  // a number.
  EXPECT_THROW(view->setValue(foundation::Number(true), "opaque"), foundation::NSException);
  EXPECT_THROW(view->setValue(std::string("no"), "drawsBackground"), foundation::NSException);
}

}  // namespace
}  // namespace webkit
