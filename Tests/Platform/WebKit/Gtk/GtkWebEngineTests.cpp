// The GTK engine with real pages from the loopback server. Skipped where no display can be opened (run
// the suite under `xvfb-run -a` to have one).

#include "Platform/WebKit/GtkWebEngine.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "IPMWebView/IPMFactory.h"
#include "Platform/AppKit/WorkspaceOpener.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/WebKit/WebView.h"
#include "Tests/IPMWebView/IPMWebViewTestSupport.h"
#include "Tests/Support/LoopbackHTTPServer.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/TempFolder.h"

namespace {

using testsupport::pumpUntil;
using webkit::NavigationActionPolicy;
using webkit::NavigationResponsePolicy;

namespace fs = std::filesystem;

// The engine's files would go below these folders; the tests give them a folder of their own, set
// before the first engine starts its processes, so that they can show that nothing is written.
const fs::path& homeFolder() {
  static const testsupport::TempFolder home("gtk-engine-home");
  static const fs::path folder = [] {
    fs::path made = home.path();
    ::setenv("HOME", made.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (made / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (made / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (made / "config").c_str(), 1);
    // The engine's web processes refuse to start in their sandbox as root, which only tests and CI in a
    // container are; users are not root, and keep the sandbox.
    if (::geteuid() == 0) ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    // No accessibility bus in a bare Xvfb session; the graphics driver's shader cache and the
    // toolkit's settings store are not the pages' and stay out of the folder.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    return made;
  }();
  return folder;
}

// Files (not folders) below `folder`.
std::vector<std::string> filesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_regular_file()) files.push_back(it->path().string());
  }
  return files;
}

// A port nobody listens on: bound to port 0, then closed (the engine blocks well-known ports itself).
int closedPort() {
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(socket);
  EXPECT_TRUE(bound) << "no loopback port to close";
  return ntohs(address.sin_port);
}

class GtkWebEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    homeFolder();
    if (!webkit::GtkWebEngine::isAvailable()) GTEST_SKIP() << "no display for the GTK engine";
  }
  void TearDown() override { dispatch::MainLoop::runUntilIdle(); }

  static std::shared_ptr<webkit::WebViewConfiguration> gtkConfiguration() {
    auto configuration = webkit::WebViewConfiguration::create();
    configuration->engineFactory = [] { return webkit::GtkWebEngine::create(); };
    return configuration;
  }

  // Evaluates `script` in the view's page and waits for its value.
  static std::any evaluate(const std::shared_ptr<webkit::WebView>& view, const std::string& script) {
    std::any value;
    bool done = false;
    view->evaluateJavaScript(script, [&](const std::any& result, const std::optional<foundation::NSError>&) {
      value = result;
      done = true;
    });
    pumpUntil([&] { return done; });
    return value;
  }

  testsupport::LoopbackHTTPServer server;
};

// Records the navigation callbacks; answers each decision later, from another thread.
struct RecordingDelegate : webkit::NavigationDelegate {
  NavigationActionPolicy actionPolicy = NavigationActionPolicy::allow;
  NavigationResponsePolicy responsePolicy = NavigationResponsePolicy::allow;
  std::vector<std::string> events;
  std::vector<foundation::NSError> errors;
  int ended = 0;

  void decidePolicyForNavigationAction(const std::shared_ptr<webkit::WebView>&, const webkit::NavigationAction& action,
                                       std::function<void(NavigationActionPolicy)> decide) override {
    events.push_back("action " + action.request.url.path());
    dispatch::DispatchQueue::global()->async([decide, policy = actionPolicy] { decide(policy); });
  }
  void decidePolicyForNavigationResponse(const std::shared_ptr<webkit::WebView>&,
                                         const webkit::NavigationResponse& response,
                                         std::function<void(NavigationResponsePolicy)> decide) override {
    // The announced length is the transfer's (the server may compress): only its presence is checked.
    events.push_back("response " + std::to_string(response.response.statusCode.value_or(0)) + " " +
                     response.response.mimeType + (response.response.expectedContentLength > 0 ? " announced" : ""));
    dispatch::DispatchQueue::global()->async([decide, policy = responsePolicy] { decide(policy); });
  }
  void didStartProvisionalNavigation(const std::shared_ptr<webkit::WebView>&,
                                     const std::shared_ptr<webkit::Navigation>& navigation) override {
    events.push_back("start " + navigation->request().url.path());
  }
  void didCommitNavigation(const std::shared_ptr<webkit::WebView>&,
                           const std::shared_ptr<webkit::Navigation>& navigation) override {
    events.push_back("commit " + navigation->request().url.path());
  }
  void didFinishNavigation(const std::shared_ptr<webkit::WebView>&,
                           const std::shared_ptr<webkit::Navigation>& navigation) override {
    events.push_back("finish " + navigation->request().url.path());
    ++ended;
  }
  void didFailProvisionalNavigation(const std::shared_ptr<webkit::WebView>&,
                                    const std::shared_ptr<webkit::Navigation>& navigation,
                                    const foundation::NSError& error) override {
    events.push_back("failProvisional " + navigation->request().url.path() + " " + error.domain + " " +
                     std::to_string(error.code));
    errors.push_back(error);
    ++ended;
  }
  void didFailNavigation(const std::shared_ptr<webkit::WebView>&, const std::shared_ptr<webkit::Navigation>& navigation,
                         const foundation::NSError& error) override {
    events.push_back("fail " + navigation->request().url.path() + " " + std::to_string(error.code));
    errors.push_back(error);
    ++ended;
  }
};

// The delegate's decisions, answered from another thread, in the order the headless engine asks them,
// with its failure codes.
TEST_F(GtkWebEngineTest, NavigationsRunTheHeadlessSequenceWithAsynchronousDecisions) {
  const std::string body = "<html><body>page</body></html>";
  server.reply("/page", 200, body, "text/html");
  struct Case {
    NavigationActionPolicy action;
    NavigationResponsePolicy response;
    std::vector<std::string> events;
  };
  const std::string response = "response 200 text/html announced";
  const std::vector<Case> cases = {
      {NavigationActionPolicy::allow,
       NavigationResponsePolicy::allow,
       {"action /page", "start /page", response, "commit /page", "finish /page"}},
      {NavigationActionPolicy::allow,
       NavigationResponsePolicy::cancel,
       {"action /page", "start /page", response, "failProvisional /page WebKitErrorDomain 102"}},
      {NavigationActionPolicy::cancel, NavigationResponsePolicy::allow, {"action /page"}},
  };
  for (const auto& c : cases) {
    auto view = webkit::WebView::create({}, gtkConfiguration());
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->actionPolicy = c.action;
    delegate->responsePolicy = c.response;
    view->setNavigationDelegate(delegate);
    view->load(webkit::URLRequest(*foundation::URL::string(server.url("/page"))));
    if (c.action == NavigationActionPolicy::cancel) {
      pumpUntil([&] { return !view->isLoading(); });
    } else {
      pumpUntil([&] { return delegate->ended == 1; });
    }
    dispatch::MainLoop::runUntil([] { return false; }, 0.2);  // nothing more comes
    EXPECT_EQ(delegate->events, c.events);
    EXPECT_EQ(view->url().has_value(), c.events.size() == 5);
    if (view->url()) {
      EXPECT_EQ(view->url()->absoluteString(), server.url("/page"));
    }
  }
}

// A load replaced by another, and a stopped one, fail as cancelled; a closed port fails to connect.
TEST_F(GtkWebEngineTest, ReplacedStoppedAndUnreachableLoadsFail) {
  server.hold("/slow");
  server.reply("/fast", 200, "<html>fast</html>", "text/html");
  auto view = webkit::WebView::create({}, gtkConfiguration());
  auto delegate = std::make_shared<RecordingDelegate>();
  view->setNavigationDelegate(delegate);
  auto url = [&](const std::string& path) { return webkit::URLRequest(*foundation::URL::string(server.url(path))); };

  view->load(url("/slow"));
  pumpUntil([&] { return server.heldCount() == 1; });
  view->load(url("/fast"));
  pumpUntil([&] { return delegate->ended == 2; });
  EXPECT_EQ(delegate->events.at(2), "failProvisional /slow NSURLErrorDomain -999");
  EXPECT_EQ(delegate->events.back(), "finish /fast") << ::testing::PrintToString(delegate->events);

  view->load(url("/slow"));
  pumpUntil([&] { return server.heldCount() == 2; });
  view->stopLoading();
  pumpUntil([&] { return delegate->ended == 3; });
  EXPECT_EQ(delegate->events.back(), "failProvisional /slow NSURLErrorDomain -999");
  EXPECT_FALSE(view->isLoading());
  server.release();

  const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
  view->load(webkit::URLRequest(*foundation::URL::string(closed)));
  pumpUntil([&] { return delegate->ended == 4; });
  EXPECT_EQ(delegate->errors.back().domain, webkit::URLErrorDomain);
  EXPECT_EQ(delegate->errors.back().code, foundation::URLError::cannotConnectToHost);
  dispatch::MainLoop::runUntil([] { return false; }, 0.2);
  EXPECT_EQ(delegate->ended, 4);
  EXPECT_EQ(view->url()->absoluteString(), server.url("/fast"));  // the shown page stays
}

// Scripts run in the page and give their values in the forms of script messages; a failing script
// gives the script error.
TEST_F(GtkWebEngineTest, ScriptsAnswerWithValuesOrTheScriptError) {
  server.reply("/page", 200,
               "<!doctype html><html><body style='margin:0'><div style='width:120px;height:40px'></div></body></html>",
               "text/html");
  auto view = webkit::WebView::create({}, gtkConfiguration());
  view->load(webkit::URLRequest(*foundation::URL::string(server.url("/page"))));
  pumpUntil([&] { return view->url().has_value() && !view->isLoading(); });
  auto object = evaluate(view, "({a: [1, 'two', null], b: true})");
  const auto* dictionary = std::any_cast<foundation::AnyDictionary>(&object);
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(foundation::toJSON(*dictionary), nlohmann::json::parse(R"({"a":[1,"two",null],"b":true})"));
  EXPECT_EQ(std::any_cast<foundation::Number>(evaluate(view, "document.body.offsetHeight;")).intValue(), 40);
  EXPECT_FALSE(evaluate(view, "undefined").has_value());

  std::optional<foundation::NSError> failure;
  bool done = false;
  view->evaluateJavaScript("throw new Error('no')", [&](const std::any&, const std::optional<foundation::NSError>& e) {
    failure = e;
    done = true;
  });
  pumpUntil([&] { return done; });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->domain, webkit::WKErrorDomain);
  EXPECT_EQ(failure->code, webkit::WKErrorCode::javaScriptExceptionOccurred);
}

// Records script messages with their frames, then hands them on.
struct FrameRecorder : webkit::ScriptMessageHandler {
  std::shared_ptr<webkit::ScriptMessageHandler> next;
  std::vector<webkit::ScriptMessage> messages;
  void userContentController(const std::shared_ptr<webkit::UserContentController>& controller,
                             const webkit::ScriptMessage& message) override {
    messages.push_back(message);
    if (next) next->userContentController(controller, message);
  }
};

// Messages carry their frame: the main frame with its origin, a sub-frame of the same origin and one
// of another origin (another port) each as what they are. Nothing of the page stays on disk.
TEST_F(GtkWebEngineTest, ScriptMessagesCarryTheirFrameAndTheContextIsEphemeral) {
  testsupport::LoopbackHTTPServer other;
  const std::string post = "<script>window.webkit.messageHandlers.Korvelium.postMessage(";
  server.on("/main", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "visited=1; Max-Age=86400");
    response.set_content("<html><body><iframe src='/sub'></iframe><iframe src='" + other.url("/sub") + "'></iframe>" +
                             post +
                             "'main');localStorage.setItem('k','v');indexedDB.open('db');</script></body></html>",
                         "text/html");
  });
  server.reply("/sub", 200, "<html>" + post + "'same')</script></html>", "text/html");
  other.reply("/sub", 200, "<html>" + post + "{other: [1, 2]})</script></html>", "text/html");

  auto configuration = gtkConfiguration();
  auto recorder = std::make_shared<FrameRecorder>();
  configuration->userContentController->addScriptMessageHandler(recorder, "Korvelium");
  auto view = webkit::WebView::create({}, configuration);
  view->load(webkit::URLRequest(*foundation::URL::string(server.url("/main"))));
  pumpUntil([&] { return recorder->messages.size() == 3; });

  bool sawMain = false, sawSame = false, sawOther = false;
  for (const auto& message : recorder->messages) {
    EXPECT_EQ(message.webView.lock(), view);
    if (const auto* text = std::any_cast<std::string>(&message.body); text && *text == "main") {
      sawMain = true;
      EXPECT_TRUE(message.frameInfo.isMainFrame);
      EXPECT_EQ(message.frameInfo.securityOrigin, (webkit::SecurityOrigin{"http", "127.0.0.1", server.port()}));
      EXPECT_EQ(message.frameInfo.requestURL->absoluteString(), server.url("/main"));
    } else if (text && *text == "same") {
      sawSame = true;
      EXPECT_FALSE(message.frameInfo.isMainFrame);
    } else if (const auto* object = std::any_cast<foundation::AnyDictionary>(&message.body)) {
      sawOther = true;
      EXPECT_EQ(foundation::toJSON(*object), nlohmann::json::parse(R"({"other":[1,2]})"));
      EXPECT_FALSE(message.frameInfo.isMainFrame);
      EXPECT_EQ(message.frameInfo.securityOrigin.port, other.port());
    }
  }
  EXPECT_TRUE(sawMain && sawSame && sawOther);
  EXPECT_EQ(filesBelow(homeFolder()), std::vector<std::string>{});
}

// ----- message pages in the real engine ------------------------------------------------------------

using ipmwebview::testing::FullDelegate;
using ipmwebview::testing::RecordingDisplay;

class GtkMessagePageTest : public GtkWebEngineTest {
 protected:
  void SetUp() override {
    GtkWebEngineTest::SetUp();
    if (IsSkipped()) return;
    ipmwebview::IPMURLBuilder::setServer("http://127.0.0.1:" + std::to_string(server.port()));
    webkit::setDefaultWebEngineFactory([] { return webkit::GtkWebEngine::create(); });
    display = std::make_shared<RecordingDisplay>();
    delegate = std::make_shared<FullDelegate>();
  }
  void TearDown() override {
    GtkWebEngineTest::TearDown();
    webkit::setDefaultWebEngineFactory(nullptr);
    ipmwebview::IPMURLBuilder::setServer("");
  }

  std::shared_ptr<ipmwebview::IPMView> open(const std::string& path) {
    auto korvelium = ipmwebview::IPMKorvelium::create(server.url(path), delegate);
    return ipmwebview::IPMView::create(korvelium, display);
  }

  std::shared_ptr<RecordingDisplay> display;
  std::shared_ptr<FullDelegate> delegate;
};

// The page calls every function of the bridge and checks, itself, what the answer scripts deliver.
constexpr const char* kBridgePage = R"HTML(<!doctype html><html><body><script>
const post = (message) => window.webkit.messageHandlers.Korvelium.postMessage(JSON.stringify(message));
const expected = {
  currentUrl: location.href, failedUrl: null, JsonRequest: {k: 1}, JsonDataFor: {k: 1}, installCleanup: 0,
  installKWS: 0, installPasswords: 0, installVPN: 0, isMenubarIconVisible: true, getAccountInfo: {name: "Ann"},
  isImplemented: 0, getPartnerLogo: "logo.png", showToaster: 0, loginToAccount: 0,
};
const data = {
  JsonDataFor: {q: 1}, isImplemented: "openToaster", showToaster: {width: 300, height: 200},
  loginToAccount: {email: "a@b.c", verified: true, tickets: {t: "v"}},
};
window.report = {pending: Object.keys(expected).length + 1, wrong: []};
const check = (name, got) => {
  if (JSON.stringify(got) !== JSON.stringify(expected[name])) report.wrong.push(name + ": " + JSON.stringify(got));
  report.pending -= 1;
};
for (const name of Object.keys(expected)) window.addEventListener(name, (event) => check(event.detail.id, event.detail.data));
window.pageCallback = (id, json) => check(id, JSON.parse(json));

post({function: "openMainWindow"});
post({function: "navigateInBrowser", data: "https://example.org/a"});
post({function: "navigateInProgram", data: "settings"});
post({function: "actionInProgram", data: {a: 1}});
post({function: "openToaster"});
post({function: "triggerToaster"});
post({function: "openNag", data: 1});
post({function: "loginToBRTAccount", data: {refresh_token: "tok"}});
post({function: "registerOnWindowClosed", id: "closed"});
for (const name of Object.keys(expected)) post({function: name, id: name, data: data[name]});
post({function: "currentUrl", id: "currentUrl", callback: "pageCallback"});
</script></body></html>)HTML";

TEST_F(GtkMessagePageTest, APageCallsEveryBridgeFunctionAndChecksTheAnswers) {
  auto opener = std::make_shared<appkit::RecordingWorkspaceOpener>();
  appkit::WorkspaceOpener::setCurrent(opener);
  server.reply("/message", 200, kBridgePage, "text/html");
  auto view = open("/message");
  pumpUntil([&] { return view->displayed(); });
  nlohmann::json report;
  pumpUntil([&] {
    auto text = evaluate(view, "JSON.stringify(window.report)");
    if (!text.has_value()) return false;
    report = nlohmann::json::parse(std::any_cast<std::string>(text));
    return report["pending"] == 0;
  });
  EXPECT_EQ(report["wrong"], nlohmann::json::array());
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"openMainWindow", "navigateInProgram", "actionInProgram", "openToaster",
                                      "openToaster", "openNag", "loginToBRTAccount:tok", "loginToAccount:a@b.c"}));
  EXPECT_EQ(delegate->products.size(), 4u);
  ASSERT_EQ(opener->openedURLs().size(), 1u);
  EXPECT_EQ(opener->openedURLs()[0].absoluteString(), "https://example.org/a");
  EXPECT_TRUE(view->korvelium()->onCloseCallbackRegistered());

  evaluate(view, "post({function: 'closeWindow'}); 0");
  pumpUntil([&] { return !display->closed.empty(); });
  appkit::WorkspaceOpener::setCurrent(nullptr);
}

// The bridge refuses a page of another origin than the message's (here reached by a redirect) and the
// page's sub-frames; their messages reach it and are dropped.
TEST_F(GtkMessagePageTest, AnotherOriginAndSubFramesAreRefused) {
  testsupport::LoopbackHTTPServer other;
  const std::string calls =
      "<script>window.webkit.messageHandlers.Korvelium.postMessage("
      "JSON.stringify({function: 'openNag', data: location.href}))</script>";
  server.on("/moved",
            [&](const httplib::Request&, httplib::Response& response) { response.set_redirect(other.url("/page")); });
  other.reply("/page", 200, "<html>" + calls + "</html>", "text/html");
  server.reply("/framed", 200,
               "<html><iframe src='/sub'></iframe><iframe src='" + other.url("/sub") + "'></iframe></html>",
               "text/html");
  server.reply("/sub", 200, "<html>" + calls + "</html>", "text/html");
  other.reply("/sub", 200, "<html>" + calls + "</html>", "text/html");

  for (const auto& page : {std::pair<std::string, std::size_t>{"/moved", 1}, {"/framed", 2}}) {
    const std::string& path = page.first;
    const std::size_t messages = page.second;
    SCOPED_TRACE(path);
    auto view = open(path);
    auto recorder = std::make_shared<FrameRecorder>();
    recorder->next = view->configuration()->userContentController->handler("Korvelium");
    ASSERT_NE(recorder->next, nullptr);
    view->configuration()->userContentController->addScriptMessageHandler(recorder, "Korvelium");
    pumpUntil([&] { return recorder->messages.size() == messages; });
    dispatch::MainLoop::runUntilIdle();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{});
  }
}

// A 404 and an empty 200 are replaced by the display's replacement page.
TEST_F(GtkMessagePageTest, RefusedAnswersLeadToTheReplacementPage) {
  server.reply("/sorry", 200, "<html>sorry</html>", "text/html");
  server.reply("/empty", 200, "", "text/html");
  server.reply("/missing", 404, "missing");
  display->replacement = server.url("/sorry");
  for (const char* path : {"/empty", "/missing"}) {
    SCOPED_TRACE(path);
    auto view = open(path);
    pumpUntil([&] { return view->displayed(); });
    EXPECT_EQ(view->url()->absoluteString(), server.url("/sorry"));
    EXPECT_EQ(view->korvelium()->failedUrl(), server.url(path));
  }
  EXPECT_EQ(display->loadFailedCount, 2);
}

}  // namespace

namespace {

// Counts the host's answers to "JsonRequest"; with `busy`, the first call fills the main queue with
// about 0.3 s of blocks, as a host at work would.
struct CountingDelegate : FullDelegate {
  int jsonCalls = 0;
  bool busy = false;
  std::any jsonData() override {
    if (++jsonCalls == 1 && busy) {
      for (int i = 0; i < 30; ++i) {
        dispatch::DispatchQueue::main()->async([] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
          while (std::chrono::steady_clock::now() < until) {
          }
        });
      }
    }
    return FullDelegate::jsonData();
  }
};

}  // namespace

// A page asks for the host's data many times and goes to another document at once: no answer reaches
// that document, of the same origin or of another, with the host's main queue idle or busy. An answer
// that runs in the next document counts itself there, in that origin's session storage.
TEST_F(GtkMessagePageTest, AnswersInFlightNeverReachTheNextDocument) {
  testsupport::LoopbackHTTPServer other;
  const std::string target = "<html><body>target</body></html>";
  server.reply("/target", 200, target, "text/html");
  other.reply("/target", 200, target, "text/html");
  struct Case {
    const char* name;
    bool otherOrigin;
    bool busy;
    int calls;
  };
  const Case cases[] = {{"same origin", false, false, 1500},
                        {"other origin", true, false, 1500},
                        {"same origin, busy host", false, true, 300},
                        {"other origin, busy host", true, true, 300}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = "/source" + std::to_string(index++);
    const std::string destination = c.otherOrigin ? other.url("/target") : server.url("/target");
    server.reply(source, 200,
                 "<html><body><script>\n"
                 "const leak = \"(location.pathname === '/target' && (sessionStorage.leaks = String(Number(\" +\n"
                 "  \"sessionStorage.leaks || 0) + 1)), function () {})\";\n"
                 "for (let i = 0; i < " +
                     std::to_string(c.calls) +
                     "; ++i) {\n"
                     "  window.webkit.messageHandlers.Korvelium.postMessage(\n"
                     "      JSON.stringify({function: 'JsonRequest', id: String(i), callback: leak}));\n"
                     "}\n"
                     "location.href = '" +
                     destination +
                     "';\n"
                     "</script></body></html>",
                 "text/html");
    auto counting = std::make_shared<CountingDelegate>();
    counting->busy = c.busy;
    auto view = ipmwebview::IPMView::create(ipmwebview::IPMKorvelium::create(server.url(source), counting), display);
    ASSERT_TRUE(pumpUntil(
        [&] { return counting->jsonCalls == c.calls && view->url() && view->url()->absoluteString() == destination; },
        60));
    dispatch::MainLoop::runUntilIdle();
    // Scripts run in the order they are sent: this one runs after every answer.
    EXPECT_EQ(std::any_cast<std::string>(evaluate(view, "sessionStorage.leaks || '0'")), "0");
  }
}

namespace {

struct OfferConfiguration : ipmwebview::IPMWindowConfigurationProtocol {
  appkit::Rect frame() const override { return appkit::Rect::zero(); }
  std::string title() const override { return "Offer"; }
};

GtkWindow* toolkitWindow(const std::shared_ptr<ipmwebview::IPMView>& view) {
  return GTK_WINDOW(std::dynamic_pointer_cast<webkit::GtkWebEngine>(view->engine())->toolkitWindow());
}

}  // namespace

// The window on screen is the message window: hidden until the page is displayed (and for ever for a
// page that fails with no replacement), then with the message window's size and title and a
// transparent page background; its close button closes the message window as a close from the host
// would: the page's close callback runs, the view leaves its display and the window's record goes.
TEST_F(GtkMessagePageTest, TheToolkitWindowIsTheMessageWindow) {
  server.reply("/offer", 200,
               "<!doctype html><html><body style='margin:0;display:inline-block'>"
               "<div style='width:500px;height:300px'></div><script>"
               "window.addEventListener('registerOnWindowClosed', () => { window.closedSeen = true; });"
               "window.webkit.messageHandlers.Korvelium.postMessage("
               "JSON.stringify({function: 'registerOnWindowClosed', id: 'closed'}));"
               "</script></body></html>",
               "text/html");
  display->window = ipmwebview::IPMWindow::create(std::make_shared<OfferConfiguration>());

  auto failing = open("/missing");
  pumpUntil([&] { return display->loadFailedCount == 1 && !failing->isLoading(); });
  dispatch::MainLoop::runUntilIdle();
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(toolkitWindow(failing))));

  auto view = open("/offer");
  pumpUntil([&] { return view->displayed() && view->korvelium()->onCloseCallbackRegistered(); });
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(toolkitWindow(view))));  // shown by the window, a turn later
  pumpUntil([&] { return !display->window->infos().empty() && display->window->infos()[0]->window; });
  GtkWindow* window = toolkitWindow(view);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
  EXPECT_STREQ(gtk_window_get_title(window), "Offer");
  EXPECT_FALSE(gtk_window_get_resizable(window));
  int width = 0, height = 0;
  pumpUntil([&] {
    gtk_window_get_size(window, &width, &height);
    return width == 500 && height == 322;
  });
  GdkRGBA background{};
  webkit_web_view_get_background_color(
      WEBKIT_WEB_VIEW(std::dynamic_pointer_cast<webkit::GtkWebEngine>(view->engine())->toolkitView()), &background);
  EXPECT_EQ(background.alpha, 0.0);

  gtk_window_close(window);  // the close button
  pumpUntil([&] { return !display->closed.empty() && display->window->infos().empty(); });
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
  EXPECT_FALSE(view->displayed());
  pumpUntil([&] {
    auto seen = evaluate(view, "window.closedSeen === true");
    return seen.has_value() && std::any_cast<foundation::Number>(seen).boolValue();
  });
}

namespace {

// Kills the engine's page processes (children of this process), by their process ids; answers how many.
int killPageProcesses() {
  int killed = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string command = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid() && command.rfind("WebKitWebProces", 0) == 0 && ::kill(std::stoi(name), SIGKILL) == 0) {
      ++killed;
    }
  }
  return killed;
}

}  // namespace

// The page process dies: a load in progress fails, so the replacement page comes; a displayed page is
// closed as a failed one (its window goes, its close callback is not called).
TEST_F(GtkMessagePageTest, APageProcessThatDiesFailsTheLoadOrClosesThePage) {
  server.hold("/slow");
  server.reply("/sorry", 200, "<html><body>sorry</body></html>", "text/html");
  server.reply("/offer", 200,
               "<html><body><script>window.webkit.messageHandlers.Korvelium.postMessage("
               "JSON.stringify({function: 'registerOnWindowClosed', id: 'closed'}));</script></body></html>",
               "text/html");
  display->replacement = server.url("/sorry");
  display->window = ipmwebview::IPMWindow::create(std::make_shared<OfferConfiguration>());

  auto loading = open("/slow");
  pumpUntil([&] { return server.heldCount() == 1; });
  ASSERT_GT(killPageProcesses(), 0);
  ASSERT_TRUE(pumpUntil([&] { return loading->displayed(); }, 30));
  EXPECT_EQ(loading->url()->absoluteString(), server.url("/sorry"));
  EXPECT_EQ(loading->korvelium()->failedUrl(), server.url("/slow"));
  server.release();
  loading->IPMwillClose();  // its process is not to be the one killed next
  pumpUntil([&] { return display->window->infos().empty(); });
  loading.reset();

  auto shown = open("/offer");
  pumpUntil([&] { return shown->displayed() && shown->korvelium()->onCloseCallbackRegistered(); });
  pumpUntil([&] { return display->window->infos().size() == 1; });
  const std::size_t closedBefore = display->closed.size();
  ASSERT_GT(killPageProcesses(), 0);
  ASSERT_TRUE(pumpUntil([&] { return display->closed.size() > closedBefore && display->window->infos().empty(); }, 30));
  EXPECT_EQ(display->closed.back(), shown);
  EXPECT_FALSE(shown->displayed());
  EXPECT_FALSE(shown->korvelium()->onCloseCallbackRegistered());
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(toolkitWindow(shown))));
  EXPECT_EQ(display->loadFailedCount, 1);
}

// Navigations the page starts itself (a link, a location change, a form post) are decided by the
// message views' delegate as a load of the host's is: a page of status 200 is shown, while 204, 404 and
// a closed port lead to the replacement page, which names the message page as the one that failed.
TEST_F(GtkMessagePageTest, NavigationsThePageStartsGoThroughTheDelegate) {
  server.reply("/sorry", 200, "<html><body>sorry</body></html>", "text/html");
  server.reply("/fine", 200, "<html><body>fine</body></html>", "text/html");
  server.reply("/nothing", 204);
  server.reply("/missing", 404, "missing");
  display->replacement = server.url("/sorry");
  const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/gone";
  struct Case {
    std::string name;
    std::string script;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"link to 200",
       "document.getElementById('to').href = '" + server.url("/fine") + "'; document.getElementById('to').click()",
       server.url("/fine")},
      {"location to 204", "location.href = '" + server.url("/nothing") + "'", server.url("/sorry")},
      {"form post to 404", "document.getElementById('form').submit()", server.url("/sorry")},
      {"location to a closed port", "location.href = '" + closed + "'", server.url("/sorry")},
  };
  server.reply("/start", 200,
               "<html><body><a id='to' href='#'>to</a><form id='form' method='post' action='/missing'>"
               "<input name='k' value='v'></form></body></html>",
               "text/html");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int failuresBefore = display->loadFailedCount;
    auto view = open("/start");
    pumpUntil([&] { return view->displayed(); });
    evaluate(view, c.script + "; 0");
    ASSERT_TRUE(
        pumpUntil([&] { return view->url() && view->url()->absoluteString() == c.shown && !view->isLoading(); }, 30));
    dispatch::MainLoop::runUntilIdle();
    EXPECT_EQ(view->url()->absoluteString(), c.shown);
    if (c.shown == server.url("/sorry")) {
      EXPECT_EQ(display->loadFailedCount, failuresBefore + 1);
      EXPECT_EQ(view->korvelium()->failedUrl(), server.url("/start"));
    } else {
      EXPECT_EQ(display->loadFailedCount, failuresBefore);
    }
  }
}

namespace {

struct CodeCountingDelegate : FullDelegate {
  int codeRequests = 0;
  void getBRTAutoLoginCodeWithCompletion(std::function<void(std::optional<std::string>)> completion) override {
    ++codeRequests;
    FullDelegate::getBRTAutoLoginCodeWithCompletion(std::move(completion));
  }
};

}  // namespace

// A page-started https navigation to the message server's host is given the login code; one to another
// host is not. Neither address answers here, so both end on the replacement page.
TEST_F(GtkMessagePageTest, APageStartedNavigationGetsTheLoginCodeOnlyOnTheServersHost) {
  server.reply("/sorry", 200, "<html><body>sorry</body></html>", "text/html");
  server.reply("/start", 200, "<html><body>start</body></html>", "text/html");
  display->replacement = server.url("/sorry");
  const std::string port = std::to_string(closedPort());
  ipmwebview::IPMURLBuilder::setServer("https://127.0.0.1:" + port);
  for (const auto& [host, asked] : {std::pair<std::string, int>{"127.0.0.1", 1}, {"localhost", 0}}) {
    SCOPED_TRACE(host);
    auto counting = std::make_shared<CodeCountingDelegate>();
    auto view = ipmwebview::IPMView::create(ipmwebview::IPMKorvelium::create(server.url("/start"), counting), display);
    pumpUntil([&] { return view->displayed(); });
    evaluate(view, "location.href = 'https://" + host + ":" + port + "/login?code=__AUTO-LOGIN-CODE__'; 0");
    ASSERT_TRUE(pumpUntil([&] { return view->url() && view->url()->absoluteString() == server.url("/sorry"); }, 30));
    EXPECT_EQ(counting->codeRequests, asked);
  }
}
