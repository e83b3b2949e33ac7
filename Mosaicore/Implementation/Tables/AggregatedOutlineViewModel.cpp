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

std::size_t AggregatedOutlineViewModel::sourceIndexOf(const appkit::OutlineItem& item) const {
  const auto entry = cache_.items.find(item.get());
  if (entry == cache_.items.end()) foundation::fatalError("AggregatedOutlineViewModel: asked about a row it did not hand out");
  return entry->second.source;
}

const AggregatedOutlineViewModel::AggregatedDataSourceItem& AggregatedOutlineViewModel::sourceOf(
    const appkit::OutlineItem& item) const {
  return items_[sourceIndexOf(item)];
}

appkit::OutlineItem AggregatedOutlineViewModel::remember(std::size_t source, appkit::OutlineItem child) {
  // A row handed out before is known (the first source to hand it out keeps it); only a new one is
  // checked, which spares every reload the cast.
  if (cache_.items.contains(child.get())) return child;
  auto row = std::dynamic_pointer_cast<MCTableItemProtocol>(child);
  if (!row) foundation::fatalError("AggregatedOutlineViewModel: a source handed out a row that is not a table item");
  cache_.items.emplace(child.get(), AggregatedDataSourceCacheItem{source, std::move(row)});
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
    const std::size_t source = sourceIndexOf(ofItem);
    return remember(source, items_[source].originalDataSource->child(outlineView, index, ofItem));
  }
  std::int64_t base = 0;
  for (std::size_t source = 0; source < items_.size(); ++source) {
    const auto& dataSource = items_[source].originalDataSource;
    std::int64_t count = dataSource->numberOfChildrenOfItem(outlineView, nullptr);
    if (index >= base && index < base + count) {
      return remember(source, dataSource->child(outlineView, index - base, nullptr));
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
