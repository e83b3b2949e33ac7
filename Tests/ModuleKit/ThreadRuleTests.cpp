#include <gtest/gtest.h>

#include "ModuleKit/NavigationFunctions.h"
#include "ModuleKit/Transition.h"
#include "Tests/Support/ThreadRules.h"

namespace {

// The navigation functions and the transitions belong to the main thread, as the router does; in debug
// and sanitizer builds a call from another thread stops the process naming the call.
TEST(ModuleKitThreadRuleDeathTest, AnEntryPointOffTheMainThreadStopsTheProcessNamingTheCall) {
  testsupport::expectEachStops({
      {"modulekit::navigator.* must be called on the main thread",
       [] { testsupport::offTheMainThread([] { (void)modulekit::navigator("main"); }); }},
      {"Animation::transition.* must be called on the main thread",
       [] { testsupport::offTheMainThread([] { (void)modulekit::Animation{}.transition(); }); }},
  });
}

}  // namespace
