#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/Tables/MCTableSelectableItemModel.h"

namespace {

using mosaicore::MCTableSelectableItemsOverAllSelectionStates;
using State = MCTableSelectableItemsOverAllSelectionStates;

class Row : public mosaicore::MCTableSelectableItem<std::string> {
 public:
  Row(std::string name, std::int64_t row, bool selectable)
      : MCTableSelectableItem(std::move(name), row), selectable_(selectable) {}
  bool selectable() const override { return selectable_; }

 private:
  bool selectable_;
};

using Model = mosaicore::MCTableSelectableItemModel<Row>;
using Rows = std::vector<std::shared_ptr<Row>>;

// Rows from a pattern, one character each: 'x' ticked, 'o' clear, '#' ticked but not selectable, '-'
// clear and not selectable.
Rows rows(const std::string& pattern) {
  Rows result;
  for (char c : pattern) {
    auto row = std::make_shared<Row>(std::string(1, c), static_cast<std::int64_t>(result.size()), c == 'x' || c == 'o');
    if (c == 'x' || c == '#') row->setSelected(true);
    result.push_back(row);
  }
  return result;
}

// The rows' states as a pattern of 'x' and 'o'.
std::string ticks(const Rows& rows) {
  std::string result;
  for (const auto& row : rows) result += row->selected() ? 'x' : 'o';
  return result;
}

// Every value an observable publishes.
template <class T>
struct Recorder {
  explicit Recorder(const std::shared_ptr<toolkit::RxObservable<T>>& observable)
      : registration(observable->addObserver({}, [this](const T& value, const T&) { values.push_back(value); })) {}
  ~Recorder() { registration->dispose(); }
  std::vector<T> values;
  std::shared_ptr<toolkit::Disposable> registration;
};

void expectState(const Model& model, State state, std::int64_t count, const char* where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(mosaicore::caseName(model.selectionObserver()->get()), mosaicore::caseName(state));
  EXPECT_EQ(model.selectedItemsCount()->get(), count);
}

TEST(MCTableSelectableItemModelTest, DataUpdateCountsSelectableRowsOnly) {
  struct Case {
    const char* pattern;
    State state;
    std::int64_t count;
    std::int64_t selectableCount;
  };
  const Case cases[] = {
      {"", State::empty, 0, 0}, {"ooo", State::none, 0, 3}, {"xoo", State::some, 1, 3}, {"xxx", State::all, 3, 3},
      {"x-", State::all, 1, 1}, {"--", State::empty, 0, 0}, {"#o", State::none, 0, 1},
  };
  for (const auto& c : cases) {
    auto model = Model::create();
    auto data = rows(c.pattern);
    model->updateDataAndSelectionObservers(data);
    expectState(*model, c.state, c.count, c.pattern);
    EXPECT_EQ(model->selectableItemsCount(), c.selectableCount) << c.pattern;
    EXPECT_EQ(model->selectable(), c.state != State::empty) << c.pattern;
    EXPECT_EQ(static_cast<std::int64_t>(model->selectedItems().size()), c.count) << c.pattern;
  }
}

TEST(MCTableSelectableItemModelTest, RowChangesUpdateCountsAndReportTheRow) {
  auto model = Model::create();
  auto data = rows("xoo");
  model->updateDataAndSelectionObservers(data);
  Recorder<std::shared_ptr<Row>> changed(model->itemSelectionChanged());
  Recorder<std::int64_t> counts(model->selectedItemsCount());

  data[1]->setSelected(true);
  expectState(*model, State::some, 2, "second ticked");
  data[2]->setSelected(true);
  expectState(*model, State::all, 3, "third ticked");
  EXPECT_EQ(changed.values, (Rows{data[1], data[2]}));
  EXPECT_EQ(counts.values, (std::vector<std::int64_t>{2, 3}));

  // Setting a row to the state it has tells nobody.
  data[2]->setSelected(true);
  EXPECT_EQ(changed.values.size(), 2u);

  // Clearing every row one by one ends in `none`; the clear-all it triggers finds nothing to do.
  model->updateDataAndSelectionObservers(data = rows("xoo"));
  Recorder<State> states(model->selectionObserver());
  data[0]->setSelected(false);
  EXPECT_EQ(states.values, std::vector<State>{State::none});
  EXPECT_EQ(ticks(data), "ooo");
}

TEST(MCTableSelectableItemModelTest, HeaderBoxTicksAndClearsSelectableRows) {
  auto model = Model::create();
  auto data = rows("xo-");
  model->updateDataAndSelectionObservers(data);
  Recorder<std::shared_ptr<Row>> changed(model->itemSelectionChanged());

  model->changeSelectionStateForAll(true);
  EXPECT_EQ(ticks(data), "xxo");
  expectState(*model, State::all, 2, "all ticked");
  EXPECT_TRUE(changed.values.empty());

  // Asking again for the state the table is in is heard once by the header box and touches no row.
  Recorder<State> states(model->selectionObserver());
  Recorder<State> firstRow(data[0]->selectionObserver());
  model->changeSelectionStateForAll(true);
  EXPECT_EQ(states.values, std::vector<State>{State::all});
  EXPECT_TRUE(firstRow.values.empty());

  model->setSelected(false);
  EXPECT_EQ(ticks(data), "ooo");
  expectState(*model, State::none, 0, "all cleared");

  // A table without selectable rows ignores the header box.
  auto empty = Model::create();
  empty->updateDataAndSelectionObservers(rows("-"));
  Recorder<State> emptyStates(empty->selectionObserver());
  empty->changeSelectionStateForAll(true);
  EXPECT_TRUE(emptyStates.values.empty());
  expectState(*empty, State::empty, 0, "empty table");
}

// A row that is not selectable may still change its own state; the counts ignore it, so they keep
// describing the selectable rows.
TEST(MCTableSelectableItemModelTest, StateChangesOfRowsThatAreNotSelectableLeaveTheCountsAlone) {
  auto model = Model::create();
  auto data = rows("xo-");
  model->updateDataAndSelectionObservers(data);
  data[2]->setSelected(true);
  expectState(*model, State::some, 1, "fixed row ticked");
  data[1]->setSelected(true);
  expectState(*model, State::all, 2, "selectable rows ticked");
  data[2]->setSelected(false);
  data[0]->setSelected(false);
  data[1]->setSelected(false);
  expectState(*model, State::none, 0, "selectable rows cleared");
  model->recomputeSelectionState();
  expectState(*model, State::none, 0, "recounted");
}

TEST(MCTableSelectableItemModelTest, RemovalKeepsCountsForTheRowsPresent) {
  struct Case {
    const char* pattern;
    std::size_t index;
    State state;
    std::int64_t count;
    std::int64_t selectableCount;
  };
  const Case cases[] = {
      {"xxx", 0, State::all, 2, 2}, {"xoo", 0, State::none, 0, 2}, {"xoo", 2, State::some, 1, 2},
      {"x-", 1, State::all, 1, 1},   // a row that is not selectable leaves the counts as they are
      {"xo", 2, State::some, 1, 2},  // out of range: ignored
  };
  for (const auto& c : cases) {
    auto model = Model::create();
    auto data = rows(c.pattern);
    model->updateDataAndSelectionObservers(data);
    model->remove(c.index);
    expectState(*model, c.state, c.count, c.pattern);
    EXPECT_EQ(model->selectableItemsCount(), c.selectableCount) << c.pattern;
    EXPECT_EQ(model->itemsCount(), data.size() - (c.index < data.size() ? 1 : 0)) << c.pattern;
    // The removed row is no longer followed.
    if (c.index < data.size()) {
      data[c.index]->setSelected(!data[c.index]->selected());
      expectState(*model, c.state, c.count, "after the removed row changed");
    }
  }
}

TEST(MCTableSelectableItemModelTest, NewDataReplacesTheRowsFollowed) {
  auto model = Model::create();
  auto old = rows("oo");
  model->updateDataAndSelectionObservers(old);
  auto fresh = rows("x");
  model->updateDataAndSelectionObservers(fresh);
  old[0]->setSelected(true);
  expectState(*model, State::all, 1, "old row changed");
  EXPECT_EQ(model->items(), fresh);
}

// Before the first data update the table has not counted anything: the header box is still heard, and
// neither it nor a removal changes a row or stops.
TEST(MCTableSelectableItemModelTest, UncountedTableChangesNoRow) {
  auto model = Model::create();
  auto data = rows("oo");
  model->setItems(data);
  model->changeSelectionStateForAll(true);
  EXPECT_EQ(model->selectionObserver()->get(), State::all);
  EXPECT_EQ(ticks(data), "oo");
  model->remove(0);
  EXPECT_EQ(model->itemsCount(), 2u);
  EXPECT_FALSE(model->selectableItemsCount().has_value());
}

// A table model is itself a row: an outer table counts inner tables that are fully ticked.
TEST(MCTableSelectableItemModelTest, ModelsNestAsRowsOfAnOuterTable) {
  auto innerRows = rows("oo");
  auto inner = Model::create();
  inner->updateDataAndSelectionObservers(innerRows);
  auto other = Model::create();
  other->updateDataAndSelectionObservers(rows("x"));
  auto outer = mosaicore::MCTableSelectableItemModel<Model>::create();
  outer->updateDataAndSelectionObservers({inner, other});
  EXPECT_EQ(outer->selectionObserver()->get(), State::some);

  innerRows[0]->setSelected(true);
  innerRows[1]->setSelected(true);
  EXPECT_EQ(outer->selectionObserver()->get(), State::all);
  EXPECT_EQ(outer->selectedItemsCount()->get(), 2);

  outer->changeSelectionStateForAll(false);
  EXPECT_EQ(ticks(innerRows), "oo");
  EXPECT_EQ(other->selectionObserver()->get(), State::none);
}

}  // namespace
