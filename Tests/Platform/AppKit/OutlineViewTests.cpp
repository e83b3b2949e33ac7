#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AppKit/OutlineView.h"

namespace {

using appkit::OutlineItem;
using appkit::OutlineView;

struct Node : foundation::Object {
  explicit Node(std::string name, std::vector<std::shared_ptr<Node>> children = {})
      : name(std::move(name)), children(std::move(children)) {}
  std::string name;
  std::vector<std::shared_ptr<Node>> children;
};
using Nodes = std::vector<std::shared_ptr<Node>>;

class Tree : public appkit::OutlineViewDataSource {
 public:
  explicit Tree(Nodes roots) : roots(std::move(roots)) {}
  std::int64_t numberOfChildrenOfItem(OutlineView&, const OutlineItem& item) override {
    return static_cast<std::int64_t>(children(item).size());
  }
  bool isItemExpandable(OutlineView&, const OutlineItem& item) override { return !children(item).empty(); }
  OutlineItem child(OutlineView&, std::int64_t index, const OutlineItem& ofItem) override {
    return children(ofItem).at(static_cast<std::size_t>(index));
  }
  const Nodes& children(const OutlineItem& item) const {
    return item ? std::static_pointer_cast<Node>(item)->children : roots;
  }
  Nodes roots;
};

// The shown rows as "name/level".
std::vector<std::string> shown(const OutlineView& outline) {
  std::vector<std::string> rows;
  for (std::int64_t row = 0; row < outline.numberOfRows(); ++row) {
    rows.push_back(std::static_pointer_cast<Node>(outline.item(row))->name + "/" + std::to_string(outline.level(row)));
  }
  return rows;
}
using Shown = std::vector<std::string>;

TEST(OutlineViewTest, ShowsRootRowsAndExpandsAndCollapsesNestedRows) {
  auto inner = std::make_shared<Node>("b", Nodes{std::make_shared<Node>("b1")});
  auto outer = std::make_shared<Node>("a", Nodes{inner, std::make_shared<Node>("a2")});
  auto tree = std::make_shared<Tree>(Nodes{outer, std::make_shared<Node>("c")});
  auto outline = OutlineView::create();
  outline->setDataSource(tree);
  EXPECT_EQ(shown(*outline), (Shown{"a/0", "c/0"}));

  outline->expandItem(outer);
  outline->expandItem(inner);
  EXPECT_EQ(shown(*outline), (Shown{"a/0", "b/1", "b1/2", "a2/1", "c/0"}));
  EXPECT_EQ(outline->parent(inner), outer);
  // A leaf does not expand; a reload keeps what was expanded.
  outline->expandItem(outline->item(4));
  outline->reloadData();
  EXPECT_EQ(shown(*outline), (Shown{"a/0", "b/1", "b1/2", "a2/1", "c/0"}));

  outline->collapseItem(outer);
  EXPECT_EQ(shown(*outline), (Shown{"a/0", "c/0"}));
  // Collapsing the parent collapsed the child too.
  outline->expandItem(outer);
  EXPECT_EQ(shown(*outline), (Shown{"a/0", "b/1", "a2/1", "c/0"}));
}

TEST(OutlineViewTest, HoldsItsDataSourceAndDelegateWeakly) {
  auto outline = OutlineView::create();
  auto delegate = std::make_shared<appkit::OutlineViewDelegate>();
  {
    auto tree = std::make_shared<Tree>(Nodes{std::make_shared<Node>("a")});
    outline->setDataSource(tree);
    outline->setDelegate(delegate);
    outline->setRowHeight(24);
    EXPECT_EQ(outline->heightOfRow(0), 24);
    EXPECT_EQ(outline->view(nullptr, 0), nullptr);
  }
  EXPECT_EQ(outline->dataSource(), nullptr);
  outline->reloadData();
  EXPECT_EQ(outline->numberOfRows(), 0);
}

}  // namespace
