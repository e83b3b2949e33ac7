/*
 * Checks that main-thread-only entry points stop the process when another thread calls them. Each
 * case pairs a pattern for the expected message with a closure that makes the call through
 * offTheMainThread().
 */
#include <gtest/gtest.h>

#include "Mosaicore/Implementation/Startup/MCComponentInitWait.h"
#include "Mosaicore/Implementation/Tables/AggregatedOutlineViewModel.h"
#include "Mosaicore/SmartScanVisuals.h"
#include "Platform/AppKit/OutlineView.h"
#include "Tests/Support/ThreadRules.h"

namespace {

// The framework's main-thread classes; in debug and sanitizer builds a call from another thread stops the
// process naming the call.
TEST(MosaicoreThreadRuleDeathTest, AnEntryPointOffTheMainThreadStopsTheProcessNamingTheCall) {
  testsupport::expectEachStops({
      {"MCComponentInitWait::stop.* must be called on the main thread",
       [] {
         auto wait = mosaicore::MCComponentInitWait::create();
         testsupport::offTheMainThread([&] { wait->stop(); });
       }},
      {"SmartScanVisuals::setCurrent.* must be called on the main thread",
       [] { testsupport::offTheMainThread([] { mosaicore::SmartScanVisuals::setCurrent(nullptr); }); }},
      {"AggregatedOutlineViewModel::isItemExpandable.* must be called on the main thread",
       [] {
         // The model and the outline are built before the thread switch, so isItemExpandable() is
         // the one call made off the main thread and the one the message must name.
         mosaicore::AggregatedOutlineViewModel model({});
         auto outline = appkit::OutlineView::create();
         testsupport::offTheMainThread([&] { (void)model.isItemExpandable(*outline, nullptr); });
       }},
  });
}

}  // namespace
