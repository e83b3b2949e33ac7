#include <gtest/gtest.h>

#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/OutlineView.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Tests/Support/ThreadRules.h"

namespace {

// The platform's objects belong to the main thread; in debug and sanitizer builds a call from another
// thread stops the process naming the call.
TEST(AppKitThreadRuleDeathTest, AnEntryPointOffTheMainThreadStopsTheProcessNamingTheCall) {
  testsupport::expectEachStops({
      {"View::addSubview.* must be called on the main thread",
       [] {
         auto parent = appkit::View::create();
         auto child = appkit::View::create();
         testsupport::offTheMainThread([&] { parent->addSubview(child); });
       }},
      {"Window::makeKeyAndOrderFront.* must be called on the main thread",
       [] {
         auto window = appkit::Window::create();
         testsupport::offTheMainThread([&] { window->makeKeyAndOrderFront(); });
       }},
      {"Application::activate.* must be called on the main thread",
       [] { testsupport::offTheMainThread([] { appkit::Application::shared()->activate(true); }); }},
      {"AnimationDriver::finishAll.* must be called on the main thread",
       [] { testsupport::offTheMainThread([] { (void)appkit::AnimationDriver::shared().finishAll(); }); }},
      {"OutlineView::reloadData.* must be called on the main thread",
       [] {
         auto outline = appkit::OutlineView::create();
         testsupport::offTheMainThread([&] { outline->reloadData(); });
       }},
  });
}

}  // namespace
