#pragma once

// The headless outline view: a list of rows, some of which hold children, asked of a data source and
// presented through a delegate. It keeps the rows it was given (in display order, with their depth and
// parent), expands and collapses rows, and asks the delegate for a row's height and view when a test or
// a screen asks it to. Nothing is drawn.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Object.h"

namespace appkit {

class OutlineView;

// A row of an outline: any object; null stands for the invisible root.
using OutlineItem = std::shared_ptr<foundation::Object>;

// One column of an outline, named by its identifier. Main thread.
class TableColumn : public virtual foundation::Object {
 public:
  explicit TableColumn(std::string identifier) : identifier(std::move(identifier)) {}
  std::string identifier;
};

// Answers the outline's questions about its rows. Main thread.
class OutlineViewDataSource : public virtual foundation::Object {
 public:
  // The number of children of `item` (of the root for null).
  virtual std::int64_t numberOfChildrenOfItem(OutlineView& outlineView, const OutlineItem& item) = 0;
  virtual bool isItemExpandable(OutlineView& outlineView, const OutlineItem& item) = 0;
  // The child at `index` of `item` (of the root for null).
  virtual OutlineItem child(OutlineView& outlineView, std::int64_t index, const OutlineItem& ofItem) = 0;
};

// Presents the outline's rows. Main thread.
class OutlineViewDelegate : public virtual foundation::Object {
 public:
  // Default: the outline's `rowHeight()`.
  virtual double heightOfRowByItem(OutlineView& outlineView, const OutlineItem& item);
  // The view of `item` in `tableColumn` (null for a row that spans every column). Default: none.
  virtual std::shared_ptr<View> viewForTableColumn(OutlineView& outlineView,
                                                   const std::shared_ptr<TableColumn>& tableColumn,
                                                   const OutlineItem& item);
};

// An outline view. Its data source and delegate are held weakly, as the platform's are; `reloadData()`
// asks the data source for the rows again, and expanded rows stay expanded across reloads while the
// same objects come back. Rows are told apart by object identity. Main thread.
class OutlineView : public View {
 public:
  static std::shared_ptr<OutlineView> create(Rect frame = Rect::zero());

  std::shared_ptr<OutlineViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<OutlineViewDataSource>& dataSource);
  std::shared_ptr<OutlineViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<OutlineViewDelegate>& delegate) { delegate_ = delegate; }

  const std::vector<std::shared_ptr<TableColumn>>& tableColumns() const { return columns_; }
  void addTableColumn(std::shared_ptr<TableColumn> column) { columns_.push_back(std::move(column)); }

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }

  // Asks the data source for the root's children and, under every expanded row, for its children.
  void reloadData();

  std::int64_t numberOfRows() const { return static_cast<std::int64_t>(rows_.size()); }
  // The row's item; null for a row out of range.
  OutlineItem item(std::int64_t atRow) const;
  // The row of `item`, or -1 when it is not shown.
  std::int64_t row(const OutlineItem& forItem) const;
  // The depth of the row (0 for children of the root), or -1 out of range.
  std::int64_t level(std::int64_t forRow) const;
  // The item under which `item` is shown; null for a child of the root or a row not shown.
  OutlineItem parent(const OutlineItem& forItem) const;

  bool isExpandable(const OutlineItem& item);
  bool isItemExpanded(const OutlineItem& item) const;
  // Shows the children of an expandable row that is shown; anything else is ignored.
  void expandItem(const OutlineItem& item);
  // Hides the rows below an expanded row; its expanded descendants collapse with it.
  void collapseItem(const OutlineItem& item);

  // What the delegate answers for the row's height (the row height when there is no delegate).
  double heightOfRow(std::int64_t row);
  // What the delegate answers for the row's view in `column` (none without a delegate or out of range).
  std::shared_ptr<View> view(const std::shared_ptr<TableColumn>& column, std::int64_t row);

 protected:
  explicit OutlineView(Rect frame);

 private:
  struct Row {
    OutlineItem item;
    OutlineItem parent;
    std::int64_t level;
  };

  // Inserts the children of the shown `item` (of the root for null) below it, at `level`.
  void appendChildren(OutlineViewDataSource& source, const OutlineItem& item, std::int64_t level);
  // Appends the children of `item` at `level`, and under each child that was expanded, its own.
  void appendTree(OutlineViewDataSource& source, const OutlineItem& item, std::int64_t level,
                  const std::set<OutlineItem>& wasExpanded);

  std::weak_ptr<OutlineViewDataSource> dataSource_;
  std::weak_ptr<OutlineViewDelegate> delegate_;
  std::vector<std::shared_ptr<TableColumn>> columns_;
  double rowHeight_ = 17;
  std::vector<Row> rows_;
  // Expanded rows by identity; held strongly, as the rows themselves are.
  std::set<OutlineItem> expanded_;
};

}  // namespace appkit
