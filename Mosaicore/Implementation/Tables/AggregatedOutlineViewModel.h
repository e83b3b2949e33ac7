#pragma once

// Several independent outline sources shown one after another in one outline view: the model is the
// outline's data source and delegate, lists the root rows of every source in order, and sends every
// question about a row to the source that produced it.
//
//   auto model = std::make_shared<AggregatedOutlineViewModel>(std::vector<AggregatedOutlineViewModel::Source>{
//       {general, general}, {details, details}});
//   outline->setDelegate(model);
//   outline->setDataSource(model);

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Mosaicore/Implementation/Tables/MCTableSelectableItem.h"
#include "Platform/AppKit/OutlineView.h"

namespace mosaicore {

// The data source and delegate of an outline view that shows several sources. Every row a source hands
// out must adopt `MCTableItemProtocol`; rows are told apart by identity. The model remembers which source
// produced each row it handed out, for as long as it lives. Asking about a row it did not hand out, a
// root index beyond every source's rows, or receiving a row that is not a table item is a programming
// error that stops the process. Main thread.
class AggregatedOutlineViewModel final : public appkit::OutlineViewDataSource, public appkit::OutlineViewDelegate {
 public:
  // One aggregated source: its data source and its delegate, both held strongly.
  struct Source {
    std::shared_ptr<appkit::OutlineViewDataSource> data;
    std::shared_ptr<appkit::OutlineViewDelegate> delegate;
  };

  explicit AggregatedOutlineViewModel(const std::vector<Source>& aggregating);
  // One model per outline: its cache of rows handed out belongs to it alone.
  AggregatedOutlineViewModel(const AggregatedOutlineViewModel&) = delete;
  AggregatedOutlineViewModel& operator=(const AggregatedOutlineViewModel&) = delete;

  // True when the model shows at least one source (whatever rows they have).
  bool hasAnyItems() const { return !items_.empty(); }

  std::int64_t numberOfChildrenOfItem(appkit::OutlineView& outlineView, const appkit::OutlineItem& item) override;
  bool isItemExpandable(appkit::OutlineView& outlineView, const appkit::OutlineItem& item) override;
  appkit::OutlineItem child(appkit::OutlineView& outlineView, std::int64_t index,
                            const appkit::OutlineItem& ofItem) override;
  double heightOfRowByItem(appkit::OutlineView& outlineView, const appkit::OutlineItem& item) override;
  std::shared_ptr<appkit::View> viewForTableColumn(appkit::OutlineView& outlineView,
                                                   const std::shared_ptr<appkit::TableColumn>& tableColumn,
                                                   const appkit::OutlineItem& item) override;

 private:
  struct AggregatedDataSourceItem {
    std::shared_ptr<appkit::OutlineViewDataSource> originalDataSource;
    std::shared_ptr<appkit::OutlineViewDelegate> originalDelegate;
  };
  struct AggregatedDataSourceCacheItem {
    const foundation::Object* key;  // the row as an outline item
    std::size_t source;             // index into `items_`
    std::shared_ptr<MCTableItemProtocol> item;
  };
  // The rows handed out, by identity: the address of the row's one `foundation::Object` (a virtual base
  // of every table item). `rows` holds them in the order they were first handed out and keeps them
  // alive, so an address is never reused while it is a key; `slots` indexes them: an open-addressing
  // table of (address, position in `rows`) probed linearly from a multiplicative hash of the address.
  // Rows are only added, never removed. An outline asks about its rows in order, and reloads hand them
  // out in the order they were first handed out, so a look-up first tries the row after the one found
  // last (`cursor`) and falls back to the table.
  struct AggregatedCacheTable {
    struct Slot {
      const foundation::Object* key = nullptr;
      std::size_t position = 0;  // into `rows`
    };
    std::vector<AggregatedDataSourceCacheItem> rows;
    std::vector<Slot> slots;  // empty, or a power of two in size and never more than half full
    std::size_t shift = 64;   // 64 - log2(slots.size())
    std::size_t cursor = 0;   // position of the row found or added last

    // The row whose address is `key`, or nullptr.
    const AggregatedDataSourceCacheItem* find(const foundation::Object* key) {
      if (cursor + 1 < rows.size() && rows[cursor + 1].key == key && key) return &rows[++cursor];
      return findInTable(key);
    }
    void insert(AggregatedDataSourceCacheItem row);

   private:
    const AggregatedDataSourceCacheItem* findInTable(const foundation::Object* key);
    // The index of the slot that holds `key`, or of the empty slot where it would go.
    std::size_t probe(const foundation::Object* key) const;
  };

  // The source that produced `item` (its index into `items_`), or the process stops.
  std::size_t sourceIndexOf(const appkit::OutlineItem& item) {
    const AggregatedDataSourceCacheItem* row = cache_.find(item.get());
    if (!row) notHandedOut();
    return row->source;
  }
  const AggregatedDataSourceItem& sourceOf(const appkit::OutlineItem& item) { return items_[sourceIndexOf(item)]; }
  [[noreturn]] static void notHandedOut();
  // Remembers that `source` produced `child`, a row not handed out before, or the process stops when
  // it is no table item.
  void remember(std::size_t source, const appkit::OutlineItem& child);

  std::vector<AggregatedDataSourceItem> items_;
  AggregatedCacheTable cache_;
};

}  // namespace mosaicore
