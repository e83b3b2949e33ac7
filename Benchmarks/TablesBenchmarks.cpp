// The table models at 100, 1,000 and 10,000 rows, each beside its floor: asking every row's height after
// a reload of an outline over two aggregated sources, beside the same rows in one plain source; and
// removing every row of a selectable table from the bottom up, beside ending the same subscriptions held
// in a plain list. Both report the time a row (`per_row`), which stays flat when the cost grows with the
// work.

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Mosaicore/Implementation/Tables/AggregatedOutlineViewModel.h"
#include "Mosaicore/Implementation/Tables/MCTableSelectableItemModel.h"
#include "Platform/AppKit/OutlineView.h"

namespace {

void perRow(benchmark::State& state, std::int64_t rows) {
  state.counters["per_row"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ----- Aggregated outline

struct OutlineRow final : mosaicore::MCTableItemProtocol {};

// Flat rows, all of one height.
class FlatSource final : public appkit::OutlineViewDataSource, public appkit::OutlineViewDelegate {
 public:
  explicit FlatSource(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) rows_.push_back(std::make_shared<OutlineRow>());
  }
  std::int64_t numberOfChildrenOfItem(appkit::OutlineView&, const appkit::OutlineItem& item) override {
    return item ? 0 : static_cast<std::int64_t>(rows_.size());
  }
  bool isItemExpandable(appkit::OutlineView&, const appkit::OutlineItem&) override { return false; }
  appkit::OutlineItem child(appkit::OutlineView&, std::int64_t index, const appkit::OutlineItem&) override {
    return rows_[static_cast<std::size_t>(index)];
  }
  double heightOfRowByItem(appkit::OutlineView&, const appkit::OutlineItem&) override { return 24; }

 private:
  std::vector<std::shared_ptr<OutlineRow>> rows_;
};

void heightsAfterReload(benchmark::State& state, const std::shared_ptr<appkit::OutlineViewDataSource>& dataSource,
                        const std::shared_ptr<appkit::OutlineViewDelegate>& delegate) {
  const std::int64_t rows = state.range(0);
  auto outline = appkit::OutlineView::create();
  outline->setDataSource(dataSource);
  outline->setDelegate(delegate);
  for (auto _ : state) {
    outline->reloadData();
    double total = 0;
    for (std::int64_t row = 0; row < outline->numberOfRows(); ++row) total += outline->heightOfRow(row);
    benchmark::DoNotOptimize(total);
  }
  perRow(state, rows);
}

void OutlineHeightsAggregated(benchmark::State& state) {
  auto first = std::make_shared<FlatSource>(state.range(0) / 2);
  auto second = std::make_shared<FlatSource>(state.range(0) - state.range(0) / 2);
  auto model = std::make_shared<mosaicore::AggregatedOutlineViewModel>(
      std::vector<mosaicore::AggregatedOutlineViewModel::Source>{{first, first}, {second, second}});
  heightsAfterReload(state, model, model);
}
BENCHMARK(OutlineHeightsAggregated)->Arg(100)->Arg(1'000)->Arg(10'000);

void OutlineHeightsSingleSourceFloor(benchmark::State& state) {
  auto source = std::make_shared<FlatSource>(state.range(0));
  heightsAfterReload(state, source, source);
}
BENCHMARK(OutlineHeightsSingleSourceFloor)->Arg(100)->Arg(1'000)->Arg(10'000);

// ----- Selectable table, removing rows

using Row = mosaicore::MCTableSelectableItemBase;

std::vector<std::shared_ptr<Row>> makeRows(std::int64_t count) {
  std::vector<std::shared_ptr<Row>> rows;
  for (std::int64_t i = 0; i < count; ++i) rows.push_back(std::make_shared<Row>(i));
  return rows;
}

void SelectableTableRemoveRows(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto model = mosaicore::MCTableSelectableItemModel<Row>::create();
    model->updateDataAndSelectionObservers(makeRows(rows));
    state.ResumeTiming();
    for (std::int64_t row = rows - 1; row >= 0; --row) model->remove(static_cast<std::size_t>(row));
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  perRow(state, rows);
}
BENCHMARK(SelectableTableRemoveRows)->Arg(100)->Arg(1'000)->Arg(10'000);

// The same rows and subscriptions in plain lists: erase the last row and end its subscription.
void SelectableTableRemoveRowsFloor(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto items = makeRows(rows);
    std::vector<std::shared_ptr<toolkit::Disposable>> subscriptions;
    for (const auto& item : items) {
      subscriptions.push_back(item->selectionObserver()->addObserver({}, nullptr, [](auto, auto) {}));
    }
    state.ResumeTiming();
    while (!items.empty()) {
      subscriptions.back()->dispose();
      subscriptions.pop_back();
      items.pop_back();
    }
  }
  perRow(state, rows);
}
BENCHMARK(SelectableTableRemoveRowsFloor)->Arg(100)->Arg(1'000)->Arg(10'000);

}  // namespace
