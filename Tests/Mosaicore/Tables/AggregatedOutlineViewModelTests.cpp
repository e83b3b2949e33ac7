/*
 * Checks a view model that joins several outline sources into one outline, the root rows of one
 * source following those of the source before it. Trees of named nodes serve as both data source
 * and delegate, and their row heights and view identifiers reveal which tree answered. A row has
 * to come out of the model's child() before its height, children or view can be asked for, since
 * that is how the model knows the row's source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Mosaicore/Implementation/Tables/AggregatedOutlineViewModel.h"

namespace {

using appkit::OutlineItem;
using appkit::OutlineView;
using mosaicore::AggregatedOutlineViewModel;

// The base class matters: the model stops the process when a source hands it a row that is not a
// table item. Nodes define no equality, so two with the same name are still different rows.
struct Node : mosaicore::MCTableItemProtocol {
  explicit Node(std::string name, std::vector<std::shared_ptr<Node>> children = {})
      : name(std::move(name)), children(std::move(children)) {}
  std::string name;
  std::vector<std::shared_ptr<Node>> children;
};
using Nodes = std::vector<std::shared_ptr<Node>>;

// One outline source: data source and delegate of a tree of nodes. Its rows are as high as `height`, and
// it counts how often it is asked for its root rows.
class Tree : public appkit::OutlineViewDataSource, public appkit::OutlineViewDelegate {
 public:
  Tree(std::string name, Nodes roots, double height) : name(std::move(name)), roots(std::move(roots)), height(height) {}

  std::int64_t numberOfChildrenOfItem(OutlineView& view, const OutlineItem& item) override {
    seen = &view;
    // A null item stands for the root, so questions about the children of a node are not counted.
    if (!item) ++rootCountQuestions;
    return static_cast<std::int64_t>(children(item).size());
  }
  bool isItemExpandable(OutlineView&, const OutlineItem& item) override { return !children(item).empty(); }
  OutlineItem child(OutlineView&, std::int64_t index, const OutlineItem& ofItem) override {
    // The cast turns a negative index into a huge unsigned one, so at() throws for it as it does
    // for an index past the end.
    return children(ofItem).at(static_cast<std::size_t>(index));
  }
  double heightOfRowByItem(OutlineView&, const OutlineItem&) override { return height; }
  std::shared_ptr<appkit::View> viewForTableColumn(OutlineView&, const std::shared_ptr<appkit::TableColumn>& column,
                                                   const OutlineItem& item) override {
    auto view = appkit::View::create();
    // Joins tree, column and node name, as in "twin:name:a", so the view shows which tree built it
    // even when node names coincide.
    view->identifier = name + ":" + column->identifier + ":" + node(item).name;
    return view;
  }

  // The item must not be null; the reference cast throws std::bad_cast if it is not a Node.
  static const Node& node(const OutlineItem& item) { return dynamic_cast<const Node&>(*item); }
  const Nodes& children(const OutlineItem& item) const { return item ? node(item).children : roots; }

  std::string name;
  Nodes roots;
  double height;
  int rootCountQuestions = 0;
  OutlineView* seen = nullptr;
};

std::shared_ptr<Node> leaf(const std::string& name) { return std::make_shared<Node>(name); }

// The sources have 2, 0 and 3 root rows. With the empty one in the middle, a root index must be
// carried across it: index 2 less 2 less 0 is row 0 of `second`.
class AggregatedOutlineViewModelTest : public ::testing::Test {
 protected:
  std::shared_ptr<Tree> first = std::make_shared<Tree>(
      "first", Nodes{std::make_shared<Node>("a", Nodes{leaf("a1")}), leaf("b")}, 20);
  std::shared_ptr<Tree> empty = std::make_shared<Tree>("empty", Nodes{}, 99);
  std::shared_ptr<Tree> second = std::make_shared<Tree>(
      "second", Nodes{leaf("c"), std::make_shared<Node>("d", Nodes{leaf("d1"), leaf("d2")}), leaf("e")}, 30);
  // Members are initialised in declaration order, so the model has to stay below the trees whose
  // pointers it is given.
  std::shared_ptr<AggregatedOutlineViewModel> model = std::make_shared<AggregatedOutlineViewModel>(
      std::vector<AggregatedOutlineViewModel::Source>{{first, first}, {empty, empty}, {second, second}});
  std::shared_ptr<OutlineView> outline = OutlineView::create();
  std::shared_ptr<appkit::TableColumn> column = std::make_shared<appkit::TableColumn>("name");
};

TEST_F(AggregatedOutlineViewModelTest, RootRowsOfAllSourcesFollowOneAnother) {
  EXPECT_TRUE(model->hasAnyItems());
  EXPECT_EQ(model->numberOfChildrenOfItem(*outline, nullptr), 5);
  EXPECT_EQ(second->seen, outline.get());
  std::vector<std::string> names;
  for (std::int64_t index = 0; index < 5; ++index)
    names.push_back(Tree::node(model->child(*outline, index, nullptr)).name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Root index 3 is the second source's root index 1, found by asking the counts again.
  EXPECT_EQ(model->child(*outline, 3, nullptr), second->roots[1]);
  EXPECT_EQ(model->child(*outline, 3, nullptr), second->roots[1]);
  // `second` is asked for its root count once for the total, once for each of the indices 2, 3 and
  // 4 in the loop, and twice for the repeated index 3. Indices 0 and 1 must stop at `first`, and
  // hasAnyItems() must not reach `second` either, or the sum would exceed 6.
  EXPECT_EQ(second->rootCountQuestions, 1 + 3 + 2);
}

// Rows that look alike in two sources are still answered by the source that produced each.
TEST_F(AggregatedOutlineViewModelTest, QuestionsAboutARowGoToItsSource) {
  auto twin = std::make_shared<Tree>("twin", Nodes{std::make_shared<Node>("a", Nodes{leaf("x"), leaf("y")})}, 40);
  AggregatedOutlineViewModel pair({{first, first}, {twin, twin}});
  OutlineItem mine = pair.child(*outline, 0, nullptr);
  // `first` has two roots, so root index 2 is the twin's row 0.
  OutlineItem its = pair.child(*outline, 2, nullptr);
  EXPECT_EQ(pair.numberOfChildrenOfItem(*outline, mine), 1);
  EXPECT_EQ(pair.numberOfChildrenOfItem(*outline, its), 2);
  EXPECT_EQ(pair.heightOfRowByItem(*outline, mine), 20);
  EXPECT_EQ(pair.heightOfRowByItem(*outline, its), 40);
  EXPECT_EQ(pair.viewForTableColumn(*outline, column, its)->identifier, "twin:name:a");
  EXPECT_TRUE(pair.isItemExpandable(*outline, its));
  // Children are remembered with their parent's source.
  OutlineItem grandchild = pair.child(*outline, 1, its);
  EXPECT_EQ(Tree::node(grandchild).name, "y");
  EXPECT_EQ(pair.heightOfRowByItem(*outline, grandchild), 40);
  EXPECT_FALSE(pair.isItemExpandable(*outline, grandchild));
}

TEST_F(AggregatedOutlineViewModelTest, DrivesAnOutlineView) {
  outline->addTableColumn(column);
  outline->setDelegate(model);
  outline->setDataSource(model);
  ASSERT_EQ(outline->numberOfRows(), 5);
  // Row 3 is d. Opening it gives a, b, c, d, d1, d2, e, so d1 lands on row 4 and d2 on row 5.
  outline->expandItem(outline->item(3));
  ASSERT_EQ(outline->numberOfRows(), 7);
  EXPECT_EQ(Tree::node(outline->item(5)).name, "d2");
  EXPECT_EQ(outline->level(5), 1);
  EXPECT_EQ(outline->heightOfRow(0), 20);
  EXPECT_EQ(outline->heightOfRow(5), 30);
  EXPECT_EQ(outline->view(column, 4)->identifier, "second:name:d1");
}

// Enough rows to grow the model's index several times, asked about in order, backwards, in strides and
// twice in a row, and after a reload that hands them out in a new order: each answered by its source.
TEST_F(AggregatedOutlineViewModelTest, ManyRowsAskedInAnyOrderGoToTheirSources) {
  Nodes lows, highs;
  for (int index = 0; index < 300; ++index) lows.push_back(leaf("low" + std::to_string(index)));
  for (int index = 0; index < 200; ++index) highs.push_back(leaf("high" + std::to_string(index)));
  auto low = std::make_shared<Tree>("low", lows, 10);
  auto high = std::make_shared<Tree>("high", highs, 50);
  auto pair = std::make_shared<AggregatedOutlineViewModel>(
      std::vector<AggregatedOutlineViewModel::Source>{{low, low}, {high, high}});
  outline->setDelegate(pair);
  outline->setDataSource(pair);
  ASSERT_EQ(outline->numberOfRows(), 500);
  auto expected = [](std::int64_t row) { return row < 300 ? 10.0 : 50.0; };
  std::vector<std::int64_t> order;
  for (std::int64_t row = 0; row < 500; ++row) order.push_back(row);
  for (std::int64_t row = 499; row >= 0; --row) order.push_back(row);
  // Each stride asks for a row twice and then for its mirror, for example 7, 7, 492, which often
  // jumps between the two sources' ranges.
  for (std::int64_t row = 0; row < 500; row += 7) order.insert(order.end(), {row, row, 499 - row});
  for (std::int64_t row : order) ASSERT_EQ(outline->heightOfRow(row), expected(row)) << "row " << row;

  std::reverse(low->roots.begin(), low->roots.end());
  std::swap(low->roots, high->roots);  // the rows change sources' lists, not the source that produced them
  outline->reloadData();
  // Row 0 is now high0, handed out through `low`, and row 200 is low299, handed out through
  // `high`. Their expected heights stay 50 and 10, because a row keeps the source that first
  // handed it out.
  for (std::int64_t row = 0; row < 500; ++row) {
    EXPECT_EQ(outline->heightOfRow(row), Tree::node(outline->item(row)).name.starts_with("low") ? 10 : 50)
        << "row " << row;
  }
}

// Its cache names its own sources: a copy would answer through its original's, so no copy can be made.
TEST(AggregatedOutlineViewModelCopyTest, CannotBeCopied) {
  EXPECT_FALSE(std::is_copy_constructible_v<AggregatedOutlineViewModel>);
  EXPECT_FALSE(std::is_copy_assignable_v<AggregatedOutlineViewModel>);
}

TEST(AggregatedOutlineViewModelEmptyTest, NoSourcesMeansNoRows) {
  AggregatedOutlineViewModel none({});
  auto outline = OutlineView::create();
  EXPECT_FALSE(none.hasAnyItems());
  EXPECT_EQ(none.numberOfChildrenOfItem(*outline, nullptr), 0);
}

using AggregatedOutlineViewModelDeathTest = AggregatedOutlineViewModelTest;

// GoogleTest runs suites whose names end in DeathTest ahead of the others, which the fixture's
// alias makes use of. EXPECT_DEATH runs its statement in a child process, so `model` is still
// usable for the next check.
TEST_F(AggregatedOutlineViewModelDeathTest, BrokenOutlineContractStopsTheProcess) {
  EXPECT_DEATH(model->child(*outline, 5, nullptr), "root row 5 beyond the 5 rows");
  EXPECT_DEATH(model->heightOfRowByItem(*outline, leaf("stranger")), "did not hand out");
  struct Plain : foundation::Object {};
  struct Odd : appkit::OutlineViewDataSource, appkit::OutlineViewDelegate {
    std::int64_t numberOfChildrenOfItem(OutlineView&, const OutlineItem&) override { return 1; }
    bool isItemExpandable(OutlineView&, const OutlineItem&) override { return false; }
    OutlineItem child(OutlineView&, std::int64_t, const OutlineItem&) override { return std::make_shared<Plain>(); }
  };
  auto odd = std::make_shared<Odd>();
  // Built outside EXPECT_DEATH, so the stop has to come from child() receiving a Plain and not
  // from the constructor.
  AggregatedOutlineViewModel withOdd({{odd, odd}});
  EXPECT_DEATH(withOdd.child(*outline, 0, nullptr), "not a table item");
}

}  // namespace
