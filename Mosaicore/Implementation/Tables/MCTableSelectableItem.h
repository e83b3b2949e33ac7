#pragma once

// The rows of tables whose rows carry a check box: the overall selection states, the row interfaces with
// their defaults, and the row base classes.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Object.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The selection state of a row (`none` or `all`) or of a whole table (any of the four).
enum class MCTableSelectableItemsOverAllSelectionStates {
  empty,  // the table has no selectable row
  none,   // no selectable row ticked
  some,   // some but not all selectable rows ticked
  all,    // every selectable row ticked
};

// Every state, in the order above.
inline constexpr std::array<MCTableSelectableItemsOverAllSelectionStates, 4> kMCTableSelectionStatesAllCases{
    MCTableSelectableItemsOverAllSelectionStates::empty, MCTableSelectableItemsOverAllSelectionStates::none,
    MCTableSelectableItemsOverAllSelectionStates::some, MCTableSelectableItemsOverAllSelectionStates::all};

// True for `all` only.
constexpr bool selected(MCTableSelectableItemsOverAllSelectionStates state) {
  return state == MCTableSelectableItemsOverAllSelectionStates::all;
}
// True for `some` only.
constexpr bool partiallySelected(MCTableSelectableItemsOverAllSelectionStates state) {
  return state == MCTableSelectableItemsOverAllSelectionStates::some;
}
// The case's name ("empty", "none", "some", "all").
std::string_view caseName(MCTableSelectableItemsOverAllSelectionStates state);

// A row of a table. Threads as the implementation says.
class MCTableItemProtocol : public virtual foundation::Object {};

// A row with a check box, publishing its own selection state. The defaults read and write that state;
// writing tells the row's subscribers only of a change. Threads as the implementation says.
class MCTableSelectableItemProtocol : public virtual MCTableItemProtocol {
 public:
  using State = MCTableSelectableItemsOverAllSelectionStates;

  virtual std::shared_ptr<toolkit::RxObservable<State>> selectionObserver() const = 0;
  // Default: the state is `all`.
  virtual bool selected() const { return selectionObserver()->get() == State::all; }
  // Default: `all` for true, `none` for false, assigned only when it differs.
  virtual void setSelected(bool selected) {
    toolkit::assignIfChanged(selectionObserver(), selected ? State::all : State::none);
  }
  // Default: true.
  virtual bool selectable() const { return true; }
};

// Holds the counter of ticked rows and ticks or clears them all. Threads as the implementation says.
class MCTableSelectableItemsCounter : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<toolkit::RxObservable<std::int64_t>> selectedItemsCount() const = 0;
  virtual void changeSelectionStateForAll(bool state) = 0;
};

// A selectable row with the number its owner gave it; its state starts as `none`. A derived class
// decides selectability by overriding `selectable()`. Rows are held by `std::shared_ptr`. The state is
// thread-safe; everything else belongs to the thread of the table.
class MCTableSelectableItemBase : public MCTableSelectableItemProtocol {
 public:
  explicit MCTableSelectableItemBase(std::int64_t withRow)
      : rowNumber(withRow), selectionObserver_(toolkit::Observable<State>::create(State::none, true)) {}

  // The row's number as its owner assigned it; the table model does not read it.
  std::int64_t rowNumber;

  std::shared_ptr<toolkit::RxObservable<State>> selectionObserver() const override { return selectionObserver_; }
  bool selectable() const override { return true; }

 private:
  const std::shared_ptr<toolkit::Observable<State>> selectionObserver_;
};

// A selectable row that carries a payload. There is no row-only constructor.
template <class T>
class MCTableSelectableItem : public MCTableSelectableItemBase {
 public:
  MCTableSelectableItem(T withData, std::int64_t row) : MCTableSelectableItemBase(row), data(std::move(withData)) {}

  // The row's payload.
  T data;
};

}  // namespace mosaicore
