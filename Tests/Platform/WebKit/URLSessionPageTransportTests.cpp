#include <strings.h>

#include <gtest/gtest.h>

#include "Platform/WebKit/HeadlessWebEngine.h"
#include "Platform/WebKit/WebView.h"
#include "Tests/Support/LoopbackHTTPServer.h"
#include "Tests/Support/MainLoopPump.h"

namespace webkit {
namespace {

struct ResponseRecorder : NavigationDelegate {
  std::optional<URLResponse> response;
  std::optional<foundation::NSError> failure;
  bool finished = false;
  void decidePolicyForNavigationResponse(const std::shared_ptr<WebView>&, const NavigationResponse& r,
                                         std::function<void(NavigationResponsePolicy)> handler) override {
    response = r.response;
    handler(NavigationResponsePolicy::allow);
  }
  void didFinishNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>&) override {
    finished = true;
  }
  void didFailProvisionalNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>&,
                                    const foundation::NSError& error) override {
    failure = error;
  }
};

class URLSessionPageTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = WebView::create(appkit::Rect::zero(), nullptr);  // the default engine and transport
    recorder = std::make_shared<ResponseRecorder>();
    view->setNavigationDelegate(recorder);
  }
  void load(const std::string& url) { view->load(URLRequest(*foundation::URL::string(url))); }
  HeadlessWebEngine& engine() { return *std::dynamic_pointer_cast<HeadlessWebEngine>(view->engine()); }

  testsupport::LoopbackHTTPServer server;
  std::shared_ptr<WebView> view;
  std::shared_ptr<ResponseRecorder> recorder;
};

TEST_F(URLSessionPageTransportTest, PagesLoadOverHTTPWithTheirStatusTypeAndLength) {
  server.reply("/page", 200, "<html>hello</html>", "text/html; charset=utf-8");
  load(server.url("/page"));
  testsupport::pumpUntil([&] { return recorder->finished; });
  ASSERT_TRUE(recorder->response);
  EXPECT_EQ(recorder->response->statusCode, 200);
  EXPECT_EQ(recorder->response->mimeType, "text/html");
  // The length is the one the server announced (of the body as sent, compressed or not).
  std::optional<std::string> announced;
  for (const auto& [name, value] : recorder->response->headerFields) {
    if (strcasecmp(name.c_str(), "Content-Length") == 0) announced = value;
  }
  ASSERT_TRUE(announced);
  EXPECT_EQ(recorder->response->expectedContentLength, std::stoll(*announced));
  const HeadlessDocument* document = engine().document();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(std::string(document->body.begin(), document->body.end()), "<html>hello</html>");
}

TEST_F(URLSessionPageTransportTest, ErrorStatusesReachTheDelegateAndDeadServersFail) {
  server.reply("/gone", 404, "missing");
  load(server.url("/gone"));
  testsupport::pumpUntil([&] { return recorder->finished; });
  EXPECT_EQ(recorder->response->statusCode, 404);

  const std::string closed = "http://127.0.0.1:1/";
  load(closed);
  testsupport::pumpUntil([&] { return recorder->failure.has_value(); });
  EXPECT_EQ(recorder->failure->domain, URLErrorDomain);
  EXPECT_EQ(recorder->failure->code, foundation::URLError::cannotConnectToHost);
}

TEST_F(URLSessionPageTransportTest, StoppingCancelsTheTransfer) {
  server.reply("/slow", 200, "late");
  server.hold("/slow");
  load(server.url("/slow"));
  testsupport::pumpUntil([&] { return server.requests().size() == 1; });
  view->stopLoading();
  testsupport::pumpUntil([&] { return recorder->failure.has_value(); });
  EXPECT_TRUE(isCancellation(*recorder->failure));
  server.release();
  dispatch::MainLoop::runUntilIdle();
  EXPECT_FALSE(recorder->finished);
}

}  // namespace
}  // namespace webkit
