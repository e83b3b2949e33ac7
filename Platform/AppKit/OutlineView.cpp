#include "Platform/AppKit/OutlineView.h"

#include <utility>

#include "Platform/Dispatch/Precondition.h"

namespace appkit {

double OutlineViewDelegate::heightOfRowByItem(OutlineView& outlineView, const OutlineItem& /*item*/) {
  return outlineView.rowHeight();
}

std::shared_ptr<View> OutlineViewDelegate::viewForTableColumn(OutlineView& /*outlineView*/,
                                                              const std::shared_ptr<TableColumn>& /*tableColumn*/,
                                                              const OutlineItem& /*item*/) {
  return nullptr;
}

OutlineView::OutlineView(Rect frame) : View(frame) {}

std::shared_ptr<OutlineView> OutlineView::create(Rect frame) {
  dispatch::preconditionOnMainThread();
  return std::shared_ptr<OutlineView>(new OutlineView(frame));
}

void OutlineView::setDataSource(const std::shared_ptr<OutlineViewDataSource>& dataSource) {
  dispatch::preconditionOnMainThread();
  dataSource_ = dataSource;
  reloadData();
}

void OutlineView::reloadData() {
  dispatch::preconditionOnMainThread();
  rows_.clear();
  // Rows that come back stay expanded; those that do not are forgotten.
  std::set<OutlineItem> wasExpanded = std::move(expanded_);
  expanded_.clear();
  if (auto source = dataSource_.lock()) appendTree(*source, nullptr, 0, wasExpanded);
}

void OutlineView::appendTree(OutlineViewDataSource& source, const OutlineItem& item, std::int64_t level,
                             const std::set<OutlineItem>& wasExpanded) {
  std::int64_t count = source.numberOfChildrenOfItem(*this, item);
  for (std::int64_t index = 0; index < count; ++index) {
    OutlineItem child = source.child(*this, index, item);
    rows_.push_back({child, item, level});
    if (child && wasExpanded.count(child) > 0 && source.isItemExpandable(*this, child)) {
      expanded_.insert(child);
      appendTree(source, child, level + 1, wasExpanded);
    }
  }
}

void OutlineView::appendChildren(OutlineViewDataSource& source, const OutlineItem& item, std::int64_t level) {
  std::vector<Row> added;
  std::int64_t count = source.numberOfChildrenOfItem(*this, item);
  for (std::int64_t index = 0; index < count; ++index) {
    added.push_back({source.child(*this, index, item), item, level});
  }
  std::int64_t at = item ? row(item) + 1 : 0;
  rows_.insert(rows_.begin() + at, added.begin(), added.end());
}

OutlineItem OutlineView::item(std::int64_t atRow) const {
  dispatch::preconditionOnMainThread();
  if (atRow < 0 || atRow >= numberOfRows()) return nullptr;
  return rows_[static_cast<std::size_t>(atRow)].item;
}

std::int64_t OutlineView::row(const OutlineItem& forItem) const {
  dispatch::preconditionOnMainThread();
  if (!forItem) return -1;
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    if (rows_[index].item == forItem) return static_cast<std::int64_t>(index);
  }
  return -1;
}

std::int64_t OutlineView::level(std::int64_t forRow) const {
  dispatch::preconditionOnMainThread();
  if (forRow < 0 || forRow >= numberOfRows()) return -1;
  return rows_[static_cast<std::size_t>(forRow)].level;
}

OutlineItem OutlineView::parent(const OutlineItem& forItem) const {
  dispatch::preconditionOnMainThread();
  std::int64_t at = row(forItem);
  return at < 0 ? nullptr : rows_[static_cast<std::size_t>(at)].parent;
}

bool OutlineView::isExpandable(const OutlineItem& item) {
  dispatch::preconditionOnMainThread();
  auto source = dataSource_.lock();
  return source && item && source->isItemExpandable(*this, item);
}

bool OutlineView::isItemExpanded(const OutlineItem& item) const { return expanded_.count(item) > 0; }

void OutlineView::expandItem(const OutlineItem& item) {
  dispatch::preconditionOnMainThread();
  auto source = dataSource_.lock();
  if (!source || isItemExpanded(item) || row(item) < 0 || !source->isItemExpandable(*this, item)) return;
  expanded_.insert(item);
  appendChildren(*source, item, level(row(item)) + 1);
}

void OutlineView::collapseItem(const OutlineItem& item) {
  dispatch::preconditionOnMainThread();
  if (!isItemExpanded(item)) return;
  expanded_.erase(item);
  std::int64_t at = row(item);
  if (at < 0) return;
  // The rows below it that are deeper than it are its descendants.
  std::int64_t depth = level(at);
  auto first = rows_.begin() + at + 1;
  auto last = first;
  while (last != rows_.end() && last->level > depth) {
    expanded_.erase(last->item);
    ++last;
  }
  rows_.erase(first, last);
}

double OutlineView::heightOfRow(std::int64_t row) {
  dispatch::preconditionOnMainThread();
  auto delegate = delegate_.lock();
  OutlineItem shown = item(row);
  if (!delegate || !shown) return rowHeight_;
  return delegate->heightOfRowByItem(*this, shown);
}

std::shared_ptr<View> OutlineView::view(const std::shared_ptr<TableColumn>& column, std::int64_t row) {
  dispatch::preconditionOnMainThread();
  auto delegate = delegate_.lock();
  OutlineItem shown = item(row);
  if (!delegate || !shown) return nullptr;
  return delegate->viewForTableColumn(*this, column, shown);
}

}  // namespace appkit
