#pragma once

// The settings a message view manager is configured with, the states it reports and the small
// protocols through which it and its auxiliary display talk to their owners. The managers are the
// host's.

#include <memory>
#include <optional>
#include <utility>

#include "IPMWebView/IPMProviderVocabulary.h"
#include "IPMWebView/IPMViewProtocols.h"
#include "Platform/Foundation/Object.h"

namespace ipmwebview {

// What a manager does with its view on a trigger.
enum class IPMViewActions { ignore, drop, reload };

// True for every action except `ignore`.
constexpr bool doesReact(IPMViewActions action) { return action != IPMViewActions::ignore; }

// The action for each trigger. A value.
struct IPMViewActionTriggers {
  IPMViewActions onUIClose = IPMViewActions::ignore;
  IPMViewActions onUIOpen = IPMViewActions::ignore;
  IPMViewActions onAccountChange = IPMViewActions::ignore;
  // After this many seconds, this action.
  std::optional<std::pair<double, IPMViewActions>> onTimeout;
  // Seconds.
  std::optional<double> debounce;

  friend bool operator==(const IPMViewActionTriggers&, const IPMViewActionTriggers&) = default;
};

// The check applied to the loaded content's size. A value.
struct IPMViewContentValidationSettings {
  std::shared_ptr<const IPMViewSizeValidator> sizeValidator;
};

// How the content is loaded. Thread rules are the adopter's.
class IPMViewLoadSettingsProtocol {
 public:
  virtual ~IPMViewLoadSettingsProtocol() = default;
  virtual bool collectCleanupData() const = 0;
  virtual const std::optional<IPMSessionContext>& context() const = 0;
};

// The framework's load settings. A value.
class IPMViewLoadSettings : public IPMViewLoadSettingsProtocol {
 public:
  IPMViewLoadSettings(bool collectCleanupData, std::optional<IPMSessionContext> context)
      : collectCleanupData_(collectCleanupData), context_(std::move(context)) {}
  bool collectCleanupData() const override { return collectCleanupData_; }
  const std::optional<IPMSessionContext>& context() const override { return context_; }

 private:
  bool collectCleanupData_;
  std::optional<IPMSessionContext> context_;
};

// The whole configuration of a manager. A value.
struct IPMViewManagerSettings {
  std::optional<IPMViewActionTriggers> actionSettings;
  std::optional<IPMViewContentValidationSettings> validationSettings;
  std::shared_ptr<const IPMViewLoadSettingsProtocol> loadSettings;
};

enum class IPMViewManagingStates { invalid, loading, loaded };

// A manager's state and its view. Two values are equal when their states are and they hold the same
// view object, or none.
struct IPMViewData {
  IPMViewManagingStates status = IPMViewManagingStates::invalid;
  std::shared_ptr<IPMViewProtocol> view;

  friend bool operator==(const IPMViewData& a, const IPMViewData& b) {
    return a.status == b.status && a.view == b.view;
  }
};

// A message view manager of the host. Main thread.
class IPMViewManaging : public virtual foundation::Object {
 public:
  // The current state and view.
  virtual IPMViewData viewData() const = 0;
  // Loads (or reloads) the view with these settings.
  virtual void prepareView(const IPMViewManagerSettings& settings) = 0;
};

class IPMLayerAuxiliaryDisplayDelegateProtocol;

// A display beside a layer of the user interface that shows a managed view. Main thread.
class IPMLayerAuxiliaryDisplayProtocol : public virtual foundation::Object {
 public:
  // Held weakly.
  virtual std::shared_ptr<IPMLayerAuxiliaryDisplayDelegateProtocol> auxiliaryDelegate() const = 0;
  virtual void setAuxiliaryDelegate(const std::shared_ptr<IPMLayerAuxiliaryDisplayDelegateProtocol>& delegate) = 0;
  virtual bool isShown() const = 0;
  virtual void setShown(bool shown) = 0;
};

// The owner of an auxiliary display. Main thread.
class IPMLayerAuxiliaryDisplayDelegateProtocol : public virtual foundation::Object {
 public:
  virtual void auxiliaryDisplayWillShow(const std::shared_ptr<IPMLayerAuxiliaryDisplayProtocol>& display) = 0;
  virtual void auxiliaryDisplayDidHide(const std::shared_ptr<IPMLayerAuxiliaryDisplayProtocol>& display) = 0;
  virtual void auxiliaryDisplayDidFailToLoad(const std::shared_ptr<IPMLayerAuxiliaryDisplayProtocol>& display) = 0;
  // The managed view has loaded its content. Default: nothing.
  virtual void didLoadIPMViewContent(const std::shared_ptr<IPMViewProtocol>& view) { (void)view; }
};

// Told when what a display shows changes. Main thread.
class IPMDisplayObserverProtocol : public virtual foundation::Object {
 public:
  virtual void displayVisibilityChanged(bool visible) = 0;
};

}  // namespace ipmwebview
