#include "Mosaicore/Implementation/Tables/MCTableSelectableItem.h"

namespace mosaicore {

std::string_view caseName(MCTableSelectableItemsOverAllSelectionStates state) {
  switch (state) {
    case MCTableSelectableItemsOverAllSelectionStates::empty:
      return "empty";
    case MCTableSelectableItemsOverAllSelectionStates::none:
      return "none";
    case MCTableSelectableItemsOverAllSelectionStates::some:
      return "some";
    case MCTableSelectableItemsOverAllSelectionStates::all:
      return "all";
  }
  return "unknown";
}

}  // namespace mosaicore
