#include "Mosaicore/Implementation/Tables/AggregatedOutlineViewModel.h"

#include <string>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

AggregatedOutlineViewModel::AggregatedOutlineViewModel(const std::vector<Source>& aggregating) {
  items_.reserve(aggregating.size());
  for (const auto& source : aggregating) {
    if (!source.data || !source.delegate) {
      foundation::fatalError("AggregatedOutlineViewModel: a source needs a data source and a delegate");
    }
    items_.push_back({source.data, source.delegate});
  }
}

const AggregatedOutlineViewModel::AggregatedDataSourceItem& AggregatedOutlineViewModel::sourceOf(
    const appkit::OutlineItem& item) const {
  // Every table item has one `foundation::Object` (a virtual base), so its address names the row.
  for (const auto& entry : cache_.items) {
    if (static_cast<const foundation::Object*>(entry.item.get()) == item.get()) return *entry.source;
  }
  foundation::fatalError("AggregatedOutlineViewModel: asked about a row it did not hand out");
}

appkit::OutlineItem AggregatedOutlineViewModel::remember(const AggregatedDataSourceItem& source,
                                                         appkit::OutlineItem child) {
  auto row = std::dynamic_pointer_cast<MCTableItemProtocol>(child);
  if (!row) foundation::fatalError("AggregatedOutlineViewModel: a source handed out a row that is not a table item");
  for (const auto& entry : cache_.items) {
    if (entry.item == row) return child;
  }
  cache_.items.push_back({&source, std::move(row)});
  return child;
}

std::int64_t AggregatedOutlineViewModel::numberOfChildrenOfItem(appkit::OutlineView& outlineView,
                                                                const appkit::OutlineItem& item) {
  dispatch::preconditionOnMainThread();
  if (item) return sourceOf(item).originalDataSource->numberOfChildrenOfItem(outlineView, item);
  std::int64_t total = 0;
  for (const auto& source : items_) total += source.originalDataSource->numberOfChildrenOfItem(outlineView, nullptr);
  return total;
}

bool AggregatedOutlineViewModel::isItemExpandable(appkit::OutlineView& outlineView, const appkit::OutlineItem& item) {
  dispatch::preconditionOnMainThread();
  return sourceOf(item).originalDataSource->isItemExpandable(outlineView, item);
}

appkit::OutlineItem AggregatedOutlineViewModel::child(appkit::OutlineView& outlineView, std::int64_t index,
                                                      const appkit::OutlineItem& ofItem) {
  dispatch::preconditionOnMainThread();
  if (ofItem) {
    const auto& source = sourceOf(ofItem);
    return remember(source, source.originalDataSource->child(outlineView, index, ofItem));
  }
  std::int64_t base = 0;
  for (const auto& source : items_) {
    std::int64_t count = source.originalDataSource->numberOfChildrenOfItem(outlineView, nullptr);
    if (index >= base && index < base + count) {
      return remember(source, source.originalDataSource->child(outlineView, index - base, nullptr));
    }
    base += count;
  }
  foundation::fatalError("AggregatedOutlineViewModel: root row " + std::to_string(index) + " beyond the " +
                         std::to_string(base) + " rows of its sources");
}

double AggregatedOutlineViewModel::heightOfRowByItem(appkit::OutlineView& outlineView, const appkit::OutlineItem& item) {
  dispatch::preconditionOnMainThread();
  return sourceOf(item).originalDelegate->heightOfRowByItem(outlineView, item);
}

std::shared_ptr<appkit::View> AggregatedOutlineViewModel::viewForTableColumn(
    appkit::OutlineView& outlineView, const std::shared_ptr<appkit::TableColumn>& tableColumn,
    const appkit::OutlineItem& item) {
  dispatch::preconditionOnMainThread();
  return sourceOf(item).originalDelegate->viewForTableColumn(outlineView, tableColumn, item);
}

}  // namespace mosaicore
