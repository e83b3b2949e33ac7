#pragma once

// The model of a table whose rows carry check boxes: it follows every row's own state and publishes the
// table's overall state (no selectable row, none, some or all ticked), the number of ticked rows and the
// row that changed last. Setting the overall state to all or none ticks or clears every selectable row,
// so a header check box can be bound to it. The model is itself a selectable row of an outer table.
//
//   auto model = MCTableSelectableItemModel<Row>::create();
//   model->updateDataAndSelectionObservers(rows);
//   model->selectionObserver()->addObserver({}, [](auto state, auto) { header.show(state); });
//
// Rows that are not selectable are never counted: the counts and the overall state always describe the
// selectable rows present.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Mosaicore/Implementation/Tables/MCTableSelectableItem.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The table model over rows of type `T` (held by `std::shared_ptr`). One thread: every operation of the
// model and every change of its rows' states comes from the table's thread (handlers run synchronously
// on the thread that changed a row). The published observables are thread-safe for readers. A derived
// class has a `create` of its own that constructs it and then calls `observeModelSelection()`.
template <class T>
class MCTableSelectableItemModel : public MCTableSelectableItemsCounter,
                                   public MCTableSelectableItemProtocol,
                                   public std::enable_shared_from_this<MCTableSelectableItemModel<T>> {
  static_assert(std::is_base_of_v<MCTableSelectableItemProtocol, T>, "rows must be selectable items");

 public:
  using State = MCTableSelectableItemsOverAllSelectionStates;
  using Row = std::shared_ptr<T>;

  static std::shared_ptr<MCTableSelectableItemModel> create() {
    std::shared_ptr<MCTableSelectableItemModel> model(new MCTableSelectableItemModel());
    model->observeModelSelection();
    return model;
  }

  ~MCTableSelectableItemModel() override {
    disposeRowSubscriptions();
    if (modelSelectionDisposable_) modelSelectionDisposable_->dispose();
  }
  MCTableSelectableItemModel(const MCTableSelectableItemModel&) = delete;
  MCTableSelectableItemModel& operator=(const MCTableSelectableItemModel&) = delete;

  // The overall state of the table, which is also the model's state as a row.
  std::shared_ptr<toolkit::RxObservable<State>> selectionObserver() const override { return selectionObserver_; }
  // The number of ticked selectable rows.
  std::shared_ptr<toolkit::RxObservable<std::int64_t>> selectedItemsCount() const override {
    return selectedItemsCount_;
  }
  // The row whose state changed last; notified on every change, also of the same row twice.
  std::shared_ptr<toolkit::RxObservable<Row>> itemSelectionChanged() const { return itemSelectionChanged_; }

  // The rows, in display order.
  const std::vector<Row>& items() const { return items_; }
  // Replaces the rows alone, without following or counting them: derived classes set rows with
  // `updateDataAndSelectionObservers`.
  virtual void setItems(std::vector<Row> items) { items_ = std::move(items); }
  virtual std::size_t itemsCount() const { return items_.size(); }
  // The rows that are selectable and ticked, in order.
  virtual std::vector<Row> selectedItems() const {
    std::vector<Row> rows;
    for (const auto& row : items_) {
      if (row->selectable() && row->selected()) rows.push_back(row);
    }
    return rows;
  }
  // The number of selectable rows; none until the first data update.
  virtual std::optional<std::int64_t> selectableItemsCount() const { return selectableItemsCount_; }

  // As a row: selectable unless the table has no selectable row; selected when every one is ticked.
  bool selectable() const override { return selectionObserver_->get() != State::empty; }
  bool selected() const override { return selectionObserver_->get() == State::all; }
  void setSelected(bool selected) override { changeSelectionStateForAll(selected); }

  // Ticks (true) or clears (false) every selectable row. Publishes the requested state even when it is
  // the current one, so a header check box hears back; nothing happens for a table without selectable
  // rows.
  void changeSelectionStateForAll(bool state) override {
    if (selectableItemsCount_ && *selectableItemsCount_ == 0) return;
    toolkit::assign(selectionObserver_, state ? State::all : State::none);
  }

  // Replaces the rows, follows each row's state and counts them anew.
  virtual void updateDataAndSelectionObservers(std::vector<Row> items) {
    disposeRowSubscriptions();
    for (const auto& row : items) observeItemSelection(row);
    items_ = std::move(items);
    updateCurrentSelection();
    updateObservables();
  }

  // Removes the row at `item`; an index out of range is ignored, and so is a removal before the rows
  // were counted. The removed row is no longer followed.
  virtual void remove(std::size_t item) {
    if (item >= itemsCount() || !selectableItemsCount_) return;
    Row row = items_[item];
    if (row->selectable()) {
      *selectableItemsCount_ -= 1;
      currentSelection_[row->selectionObserver()->get()] -= 1;
    }
    endRowSubscription(row.get());
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(item));
    updateObservables();
  }

  // Counts the current rows' states anew and publishes.
  virtual void recomputeSelectionState() {
    updateCurrentSelection();
    updateObservables();
  }

 protected:
  MCTableSelectableItemModel()
      : selectionObserver_(toolkit::Observable<State>::create(State::none, true)),
        selectedItemsCount_(toolkit::Observable<std::int64_t>::create(0, true)),
        itemSelectionChanged_(toolkit::Observable<Row>::create(nullptr, true)) {}

  // Subscribes the model to its own overall state, which is how setting it to all or none reaches the
  // rows. Called once, right after construction.
  void observeModelSelection() {
    std::weak_ptr<MCTableSelectableItemModel> weak = this->shared_from_this();
    modelSelectionDisposable_ = selectionObserver_->addObserver({}, nullptr, [weak](State newState, State) {
      if (newState != State::none && newState != State::all) return;
      if (auto model = weak.lock()) model->changeStateForAll(newState == State::all);
    });
  }

 private:
  std::optional<std::int64_t> countOf(State state) const {
    auto it = currentSelection_.find(state);
    return it == currentSelection_.end() ? std::nullopt : std::optional(it->second);
  }

  std::vector<Row> selectableItems() const {
    std::vector<Row> rows;
    for (const auto& row : items_) {
      if (row->selectable()) rows.push_back(row);
    }
    return rows;
  }

  void changeStateForAll(bool state) {
    State target = state ? State::all : State::none;
    // Before the rows were counted there is nothing to compare with: nothing is changed.
    if (!selectableItemsCount_) return;
    if (countOf(target) == selectableItemsCount_) return;
    for (State each : kMCTableSelectionStatesAllCases) currentSelection_[each] = 0;
    currentSelection_[target] = *selectableItemsCount_;
    ignoreItemSelectionChange_ = true;
    for (const auto& row : items_) {
      if (row->selectable()) row->setSelected(state);
    }
    ignoreItemSelectionChange_ = false;
    updateObservables();
  }

  void updateCurrentSelection() {
    auto rows = selectableItems();
    selectableItemsCount_ = static_cast<std::int64_t>(rows.size());
    for (State each : kMCTableSelectionStatesAllCases) currentSelection_[each] = 0;
    for (const auto& row : rows) currentSelection_[row->selectionObserver()->get()] += 1;
  }

  void observeItemSelection(const Row& row) {
    std::weak_ptr<MCTableSelectableItemModel> weakModel = this->shared_from_this();
    std::weak_ptr<T> weakRow = row;
    auto registration = row->selectionObserver()->addObserver(
        {}, nullptr, [weakModel, weakRow](State newState, State oldState) {
          auto model = weakModel.lock();
          auto live = weakRow.lock();
          if (!model || !live || model->ignoreItemSelectionChange_) return;
          // A row that is not selectable is not counted, so its changes leave the counts alone.
          if (live->selectable()) {
            model->currentSelection_[oldState] -= 1;
            model->currentSelection_[newState] += 1;
          }
          toolkit::assign(model->itemSelectionChanged_, live);
          model->updateObservables();
        });
    rowSubscriptions_.emplace(row.get(), std::move(registration));
  }

  void updateObservables() {
    std::optional<std::int64_t> all = countOf(State::all);
    State state = State::some;
    if (selectableItemsCount_ && *selectableItemsCount_ == 0) {
      state = State::empty;
    } else if (all == selectableItemsCount_) {
      state = State::all;
    } else if (countOf(State::none) == selectableItemsCount_) {
      state = State::none;
    }
    toolkit::assignIfChanged(selectionObserver_, state);
    toolkit::assignIfChanged(selectedItemsCount_, all.value_or(0));
  }

  void disposeRowSubscriptions() {
    auto subscriptions = std::move(rowSubscriptions_);
    rowSubscriptions_.clear();
    for (auto& subscription : subscriptions) subscription.second->dispose();
  }

  // Ends one subscription of the row (a row listed twice is followed twice).
  void endRowSubscription(const T* row) {
    auto it = rowSubscriptions_.find(row);
    if (it == rowSubscriptions_.end()) return;
    auto registration = std::move(it->second);
    rowSubscriptions_.erase(it);
    registration->dispose();
  }

  const std::shared_ptr<toolkit::Observable<State>> selectionObserver_;
  const std::shared_ptr<toolkit::Observable<std::int64_t>> selectedItemsCount_;
  const std::shared_ptr<toolkit::Observable<Row>> itemSelectionChanged_;
  // How many selectable rows are in each state; all four states once the rows were counted.
  std::map<State, std::int64_t> currentSelection_;
  std::vector<Row> items_;
  std::optional<std::int64_t> selectableItemsCount_;
  std::shared_ptr<toolkit::Disposable> modelSelectionDisposable_;
  // True while the model itself sets every row, whose own handlers then leave the counts alone.
  bool ignoreItemSelectionChange_ = false;
  // The subscriptions to the rows' states, one per row present, by row.
  std::unordered_multimap<const T*, std::shared_ptr<toolkit::Disposable>> rowSubscriptions_;
};

}  // namespace mosaicore
