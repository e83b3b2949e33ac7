#include <optional>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Dispatch.h"
#include "Tests/Support/ThreadRules.h"
#include "ToolKit/ActionDebouncer.h"
#include "ToolKit/WallTimer.h"

namespace {

using dispatch::DispatchQueue;

// The toolkit's main-thread and one-queue pieces; in debug and sanitizer builds a call from elsewhere
// stops the process naming the call and the thread or queue it belongs to.
TEST(ToolKitThreadRuleDeathTest, AnEntryPointOffItsThreadOrQueueStopsTheProcessNamingTheCall) {
  testsupport::expectEachStops({
      {"WallTimer::scheduledTimer.* must be called on the main thread",
       [] {
         testsupport::offTheMainThread(
             [] { (void)toolkit::WallTimer::scheduledTimer(60, std::nullopt, false, [](const auto&) {}); });
       }},
      {"WallTimer::invalidate.* must be called on the main thread",
       [] {
         auto timer = toolkit::WallTimer::scheduledTimer(60, std::nullopt, false, [](const auto&) {});
         testsupport::offTheMainThread([&] { timer->invalidate(); });
       }},
      // The main thread is not the debouncer's queue.
      {"ActionDebouncer::execute.* must be called on queue test.debouncer",
       [] {
         auto debouncer = toolkit::ActionDebouncer::groupActions(0.5, DispatchQueue::create("test.debouncer"));
         debouncer->execute([] {});
       }},
      {"ActionDebouncer::cancel.* must be called on queue test.debouncer",
       [] {
         auto debouncer = toolkit::ActionDebouncer::groupActions(0.5, DispatchQueue::create("test.debouncer"));
         debouncer->cancel();
       }},
  });
}

// On its own queue the debouncer takes calls from any of the queue's blocks.
TEST(ToolKitThreadRuleTest, TheDebouncerTakesCallsFromItsOwnQueue) {
  auto queue = DispatchQueue::create("test.debouncer.own");
  auto debouncer = toolkit::ActionDebouncer::groupActions(0.5, queue);
  queue->sync([&] {
    debouncer->execute([] {});
    debouncer->cancel();
  });
}

}  // namespace
