// Message pages fetched from a real HTTP server through the default engine.

#include <gtest/gtest.h>

#include "IPMWebViewTestSupport.h"
#include "Tests/Support/LoopbackHTTPServer.h"

namespace ipmwebview::testing {
namespace {

class IPMViewHTTPTest : public IPMWebViewTest {
 protected:
  void SetUp() override {
    IPMWebViewTest::SetUp();
    webkit::setDefaultWebEngineFactory(nullptr);  // the headless engine over the HTTP session
  }
  testsupport::LoopbackHTTPServer server;
};

TEST_F(IPMViewHTTPTest, RefusedAnswersOfTheServerAreReplaced) {
  server.reply("/ok", 200, "<html>offer</html>", "text/html");
  server.reply("/sorry", 200, "<html>sorry</html>", "text/html");
  server.reply("/empty", 204);
  server.reply("/missing", 404, "missing");
  display->replacement = server.url("/sorry");

  auto shown = openView(server.url("/ok"));
  testsupport::pumpUntil([&] { return shown->displayed(); });
  EXPECT_EQ(shown->url()->absoluteString(), server.url("/ok"));

  for (const char* path : {"/empty", "/missing"}) {
    SCOPED_TRACE(path);
    auto view = openView(server.url(path));
    testsupport::pumpUntil([&] { return view->displayed(); });
    EXPECT_EQ(view->url()->absoluteString(), server.url("/sorry"));
    EXPECT_EQ(view->korvelium()->failedUrl(), server.url(path));
  }
  EXPECT_EQ(display->loadFailedCount, 2);
}

}  // namespace
}  // namespace ipmwebview::testing
