#include "Platform/AppKit/View.h"

#include <gtest/gtest.h>

#include "Platform/AppKit/LayoutConstraint.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NSException.h"

namespace {

using appkit::LayoutConstraint;
using appkit::Rect;
using appkit::Size;
using appkit::View;

std::map<std::string, std::shared_ptr<View>> named(const std::shared_ptr<View>& view) { return {{"view", view}}; }

void pin(const std::shared_ptr<View>& container, const std::shared_ptr<View>& view) {
  container->addConstraints(LayoutConstraint::constraints("H:|[view]|", named(view)));
  container->addConstraints(LayoutConstraint::constraints("V:|[view]|", named(view)));
}

TEST(ViewTest, SubviewsHoldTheirSuperviewWeaklyAndMoveBetweenParents) {
  auto a = View::create();
  auto b = View::create();
  auto child = View::create();
  a->addSubview(child);
  b->addSubview(child);
  EXPECT_TRUE(a->subviews().empty());
  ASSERT_EQ(b->subviews().size(), 1u);
  EXPECT_EQ(child->superview(), b);
  b.reset();
  EXPECT_EQ(child->superview(), nullptr);
}

TEST(ViewTest, PinnedViewFillsItsSuperviewWhenLaidOut) {
  auto container = View::create(Rect(10, 20, 300, 200));
  auto view = View::create(Rect(5, 5, 1, 1));
  container->addSubview(view);
  pin(container, view);
  ASSERT_EQ(container->constraints().size(), 4u);

  container->layoutSubtreeIfNeeded();
  EXPECT_EQ(view->frame(), Rect(0, 0, 300, 200));

  // A view laid out on its own is placed by its superview's constraints too.
  view->setFrame(Rect::zero());
  container->setFrame(Rect(0, 0, 120, 80));
  view->layoutSubtreeIfNeeded();
  EXPECT_EQ(view->frame(), Rect(0, 0, 120, 80));
  EXPECT_EQ(view->layoutCount(), 1);
}

TEST(ViewTest, RemovingAViewDropsTheConstraintsThatTieItToItsSuperview) {
  auto container = View::create(Rect(0, 0, 100, 100));
  auto view = View::create();
  auto other = View::create();
  container->addSubview(view);
  container->addSubview(other);
  pin(container, view);
  pin(container, other);
  view->removeFromSuperview();
  EXPECT_EQ(container->constraints().size(), 4u);
  for (const auto& c : container->constraints()) EXPECT_EQ(c.firstItem.lock(), other);
}

TEST(ViewTest, FittingSizeComesFromTheSizeGivenElseThePinnedSubviewsElseTheFrame) {
  auto container = View::create(Rect(0, 0, 100, 100));
  EXPECT_EQ(container->fittingSize(), (Size{100, 100}));
  auto a = View::create();
  auto b = View::create();
  auto loose = View::create(Rect(0, 0, 900, 900));
  container->addSubview(a);
  container->addSubview(b);
  container->addSubview(loose);
  pin(container, a);
  pin(container, b);
  a->setFittingSize(Size{300, 50});
  b->setFittingSize(Size{200, 80});
  EXPECT_EQ(container->fittingSize(), (Size{300, 80}));
  container->setFittingSize(Size{1, 2});
  EXPECT_EQ(container->fittingSize(), (Size{1, 2}));
}

TEST(LayoutConstraintTest, OnlyTheEdgePinningFormatsOfAViewWithASuperviewAreAccepted) {
  auto container = View::create();
  auto view = View::create();
  container->addSubview(view);
  auto horizontal = LayoutConstraint::constraints("H:|[view]|", named(view));
  ASSERT_EQ(horizontal.size(), 2u);
  EXPECT_EQ(horizontal[0].firstAttribute, LayoutConstraint::Attribute::leading);
  EXPECT_EQ(horizontal[1].firstAttribute, LayoutConstraint::Attribute::trailing);
  EXPECT_EQ(horizontal[0].secondItem.lock(), container);
  auto vertical = LayoutConstraint::constraints("V:|[view]|", named(view));
  EXPECT_EQ(vertical[0].firstAttribute, LayoutConstraint::Attribute::top);
  EXPECT_EQ(vertical[1].firstAttribute, LayoutConstraint::Attribute::bottom);

  for (const char* format : {"H:|-8-[view]|", "X:|[view]|", "H:[view]", "H:|[other]|", "", "H:|[view]|  "}) {
    EXPECT_THROW(LayoutConstraint::constraints(format, named(view)), foundation::NSException) << format;
  }
  auto orphan = View::create();
  try {
    LayoutConstraint::constraints("H:|[view]|", named(orphan));
    FAIL() << "a view without a superview cannot be pinned";
  } catch (const foundation::NSException& exception) {
    EXPECT_EQ(exception.name(), "NSInvalidArgumentException");
  }
}

}  // namespace
