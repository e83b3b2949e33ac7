#include "Mosaicore/Implementation/Tables/AggregatedOutlineViewModel.h"

#include <bit>
#include <cstdint>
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

namespace {

// Spreads an address (whose low bits are mostly alignment) over the high bits that pick the slot.
std::size_t slotOf(const foundation::Object* key, std::size_t shift) {
  const auto address = reinterpret_cast<std::uintptr_t>(key);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> shift);
}

}  // namespace

std::size_t AggregatedOutlineViewModel::AggregatedCacheTable::probe(const foundation::Object* key) const {
  const std::size_t mask = slots.size() - 1;
  std::size_t index = slotOf(key, shift);
  while (slots[index].key != key && slots[index].key != nullptr) index = (index + 1) & mask;
  return index;
}

const AggregatedOutlineViewModel::AggregatedDataSourceCacheItem*
AggregatedOutlineViewModel::AggregatedCacheTable::findInTable(const foundation::Object* key) {
  if (!key || rows.empty()) return nullptr;
  if (rows[cursor].key == key) return &rows[cursor];
  const Slot& slot = slots[probe(key)];
  if (!slot.key) return nullptr;
  cursor = slot.position;
  return &rows[cursor];
}

void AggregatedOutlineViewModel::AggregatedCacheTable::insert(AggregatedDataSourceCacheItem row) {
  if (2 * (rows.size() + 1) > slots.size()) {
    const std::size_t size = slots.empty() ? 64 : 2 * slots.size();
    slots.assign(size, Slot{});
    shift = 64 - static_cast<std::size_t>(std::countr_zero(size));
    for (std::size_t position = 0; position < rows.size(); ++position) {
      slots[probe(rows[position].key)] = Slot{rows[position].key, position};
    }
  }
  cursor = rows.size();
  slots[probe(row.key)] = Slot{row.key, cursor};
  rows.push_back(std::move(row));
}

void AggregatedOutlineViewModel::notHandedOut() {
  foundation::fatalError("AggregatedOutlineViewModel: asked about a row it did not hand out");
}

void AggregatedOutlineViewModel::remember(std::size_t source, const appkit::OutlineItem& child) {
  auto row = std::dynamic_pointer_cast<MCTableItemProtocol>(child);
  if (!row) foundation::fatalError("AggregatedOutlineViewModel: a source handed out a row that is not a table item");
  cache_.insert({child.get(), source, std::move(row)});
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
  std::size_t source = 0;
  std::int64_t indexInSource = index;
  if (ofItem) {
    source = sourceIndexOf(ofItem);
  } else {
    // A root row: `ofItem` is null, and is passed on as the source's root.
    std::int64_t base = 0;
    for (;; ++source) {
      if (source == items_.size()) {
        foundation::fatalError("AggregatedOutlineViewModel: root row " + std::to_string(index) + " beyond the " +
                               std::to_string(base) + " rows of its sources");
      }
      std::int64_t count = items_[source].originalDataSource->numberOfChildrenOfItem(outlineView, ofItem);
      if (index >= base && index < base + count) break;
      base += count;
    }
    indexInSource = index - base;
  }
  appkit::OutlineItem row = items_[source].originalDataSource->child(outlineView, indexInSource, ofItem);
  // A row handed out before is known (the first source to hand it out keeps it); only a new one is
  // checked, which spares every reload the cast.
  if (!cache_.find(row.get())) remember(source, row);
  return row;
}

double AggregatedOutlineViewModel::heightOfRowByItem(appkit::OutlineView& outlineView,
                                                     const appkit::OutlineItem& item) {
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
