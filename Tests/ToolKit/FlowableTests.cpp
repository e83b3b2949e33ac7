/*
 * Pins down which scope functions work on a copy, which change the caller's own object and which
 * give back the block's result. The static assertions settle at compile time what the Flowable
 * concept admits, and the tests then run each function on values, with a shared Counter showing
 * the difference for objects. Output of debug goes to an injected printer, so it can be compared
 * as text.
 */
#include "ToolKit/Flowable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Object.h"

namespace {

// Derives from foundation::Object, unlike NotFlowable, whose shared_ptr is expected to be rejected
// below.
struct Counter : foundation::Object {
  int value = 0;
};
struct NotFlowable {};

static_assert(toolkit::Flowable<std::vector<int>>);
static_assert(toolkit::Flowable<std::shared_ptr<Counter>>);
static_assert(toolkit::Flowable<double>);
static_assert(!toolkit::Flowable<NotFlowable>);
static_assert(!toolkit::Flowable<std::shared_ptr<NotFlowable>>);

TEST(FlowableTest, ThenChangesACopyOfAValueButTheObjectItself) {
  std::vector<int> original{1};
  auto changed = toolkit::then(original, [](std::vector<int>& v) { v.push_back(2); });
  EXPECT_EQ(original, std::vector<int>{1});
  EXPECT_EQ(changed, (std::vector<int>{1, 2}));
  // The block empties its vector before it throws, so an unchanged original shows that a failing
  // block leaves no half-made change behind.
  EXPECT_THROW((void)toolkit::then(original,
                                   [](std::vector<int>& v) {
                                     v.clear();
                                     throw std::runtime_error("no");
                                   }),
               std::runtime_error);
  EXPECT_EQ(original, std::vector<int>{1});

  auto counter = std::make_shared<Counter>();
  auto same = toolkit::then(counter, [](const std::shared_ptr<Counter>& c) { c->value = 5; });
  // Shared pointers compare by address, so this shows that no second Counter was made.
  EXPECT_EQ(same, counter);
  EXPECT_EQ(counter->value, 5);
}

TEST(FlowableTest, TheOtherScopeFunctions) {
  std::string name = "mosaic";
  std::string seen;
  toolkit::do_(name, [&](const std::string& n) { seen = n; });
  EXPECT_EQ(seen, "mosaic");
  toolkit::mutate(name, [](std::string& n) { n += "!"; });
  EXPECT_EQ(name, "mosaic!");
  EXPECT_EQ(toolkit::let(name, [](const std::string& n) { return n.size(); }), 7U);
  EXPECT_EQ(toolkit::with(std::vector<int>{1}, [](std::vector<int>& v) { v.push_back(3); }), (std::vector<int>{1, 3}));
  // The block clears a copy: it answers true for the emptied string, yet name keeps its text.
  EXPECT_EQ(toolkit::withLet(name,
                             [](std::string& n) {
                               n.clear();
                               return n.empty();
                             }),
            true);
  EXPECT_EQ(name, "mosaic!");
  EXPECT_EQ(toolkit::run([] { return 42; }), 42);
}

TEST(FlowableTest, DebugPrintsThePrefixAndTheDescription) {
  std::vector<std::string> printed;
  auto printer = [&](const std::string& text) { printed.push_back(text); };
  EXPECT_EQ(toolkit::debug(2.0, std::string("ratio"), printer), 2.0);
  (void)toolkit::debug(std::vector<std::string>{"a", "b"}, std::nullopt, printer);
  (void)toolkit::debug(std::map<std::string, int>{{"k", 1}}, std::string("map"), printer);
  (void)toolkit::debug(std::string("plain"), std::nullopt, printer);
  (void)toolkit::debug(7, std::nullopt, printer);
  // A prefix is followed by a colon and a space. Strings are quoted inside a container but bare on
  // their own.
  EXPECT_EQ(printed, (std::vector<std::string>{"ratio: 2.0", "[\"a\", \"b\"]", "map: [\"k\": 1]", "plain", "7"}));
}

}  // namespace
