#pragma once

// What the selection controls of the user interface ask of the options they show: a dropdown menu, an
// option selector with a stepper, and selection controls in general.

#include <string>

#include "Platform/Foundation/AnyHashable.h"
#include "Platform/Foundation/Object.h"
#include "Platform/KorvelUIKit/AccessibilityIdentifier.h"

namespace korvelui {

// An option of a selection control, found by automation through its identifier. Options are plain values;
// any thread.
class SelectionOptionProtocol : public virtual foundation::Object {
 public:
  virtual AccessibilityIdentifier accessibilityId() const = 0;
};

// An entry of a dropdown menu: the text shown, the value it stands for and its identifier.
class DropdownMenuOptionsProtocol : public virtual foundation::Object {
 public:
  virtual std::string name() const = 0;
  virtual foundation::AnyHashable value() const = 0;
  virtual AccessibilityIdentifier accessibilityId() const = 0;
};

// An entry of an option selector whose stepper walks through integer values.
class OptionSelectorWithStepperOptionProtocol : public SelectionOptionProtocol {
 public:
  virtual std::string name() const = 0;
  virtual int value() const = 0;
};

}  // namespace korvelui
