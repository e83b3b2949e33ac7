#pragma once

// The words the application's modules and its notification service share: severities, what happens to
// notifications while they are suppressed and why they are, the parameters of a display request, the
// identifiers of notifications with the rule that picks the ones a new notification replaces, and the
// entries of the notification area.

#include <any>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// How urgent a notification is, from good news to a failure.
enum class NotificationSeverity { success = 1, info, primary, warning, alert, failure };

// What happens to a notification that arrives while notifications are suppressed: shown later, dropped,
// or shown anyway.
enum class NotificationSilentDisplayAction { postpone, discard, display };

// Why notifications are suppressed: the system's do-not-disturb or focus mode, an application in full
// screen, the user interface starting.
enum class NotificationSupressSourceId { dnd, fullScreen, uiStart };

// The keys of the parameters that go with a display request: after how long an unseen notification is
// dropped, what happens to it while notifications are suppressed (a `NotificationSilentDisplayAction`),
// what its close button does, which shown notifications it replaces (a `NotificationReplacedPredicate`)
// and whether it replaces older ones. The notification service says which value type each key carries.
enum class NotificationDisplayingParameters {
  discardTimeout,
  silentDisplayAction,
  closeButtonAction,
  replacePredicate,
  replaceOlder
};

// The parameters of one display request.
using NotificationDisplayingParametersMap = std::map<NotificationDisplayingParameters, std::any>;

// The identifier of a notification; written as a string literal where an identifier is expected,
// compared and hashed by its text. Plain value; any thread.
struct NotificationIds {
  NotificationIds(const char* identifier) : identifier(identifier) {}  // NOLINT: literals are identifiers
  explicit NotificationIds(std::string identifier) : identifier(std::move(identifier)) {}

  std::string identifier;

  friend bool operator==(const NotificationIds&, const NotificationIds&) = default;
  friend auto operator<=>(const NotificationIds&, const NotificationIds&) = default;
};

// Picks the shown notifications that a new one replaces. Threads as the adopter says.
class NotificationReplacedPredicate : public virtual foundation::Object {
 public:
  // Whether the shown notification `identifier` is to be replaced.
  virtual bool isReplaced(const NotificationIds& identifier) const = 0;
};

// Replaces exactly the notifications whose identifiers it holds. Plain value; any thread.
class NotificationArrayReplacePredicate : public NotificationReplacedPredicate {
 public:
  // Keeps the identifiers as a set: duplicates collapse.
  explicit NotificationArrayReplacePredicate(const std::vector<NotificationIds>& ids)
      : idsToReplace(ids.begin(), ids.end()) {}

  std::set<NotificationIds> idsToReplace;

  bool isReplaced(const NotificationIds& identifier) const override { return idsToReplace.contains(identifier); }
  // The set as text, in order: ["a", "b"].
  std::string description() const;
};

// The state of an entry of the notification area.
enum class NotificationAreaFeedItemState { new_, seen, resolved };

// Where an entry of the notification area is shown: as a pop-up or in the message list.
enum class NotificationAreaFeedItemPlacement { popup, messages };

// One entry of the notification area. The host implements it with the members it needs; every entry is
// `new_` and of severity `info` unless it says otherwise. Main thread.
class NotificationAreaFeedItem : public virtual foundation::Object {
 public:
  virtual NotificationAreaFeedItemState state() const { return NotificationAreaFeedItemState::new_; }
  virtual NotificationSeverity severity() const { return NotificationSeverity::info; }
};

// The entries of the notification area. Main thread.
class NotificationAreaFeed : public virtual foundation::Object {
 public:
  virtual std::vector<std::shared_ptr<NotificationAreaFeedItem>> feed() const = 0;
};

// The handle of a displayed notification; disposing it withdraws the notification. Threads as the
// adopter says.
class NotificationDisposable : public toolkit::Disposable {
 public:
  virtual bool isDisposed() const = 0;
};

// Whether a notification handle is disposed: true for no handle at all.
inline bool isDisposed(const std::shared_ptr<NotificationDisposable>& handle) {
  return !handle || handle->isDisposed();
}

// The handle of an active suppression of notifications; disposing it ends the suppression.
class NotificationSupressing : public toolkit::Disposable {};

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::NotificationSeverity> {
  using E = mosaicore::NotificationSeverity;
  static constexpr std::array cases{std::pair{E::success, 1}, std::pair{E::info, 2},  std::pair{E::primary, 3},
                                    std::pair{E::warning, 4}, std::pair{E::alert, 5}, std::pair{E::failure, 6}};
};

template <>
struct foundation::EnumTraits<mosaicore::NotificationSilentDisplayAction> {
  using E = mosaicore::NotificationSilentDisplayAction;
  static constexpr std::array cases{std::pair{E::postpone, std::string_view("postpone")},
                                    std::pair{E::discard, std::string_view("discard")},
                                    std::pair{E::display, std::string_view("display")}};
};

template <>
struct foundation::EnumTraits<mosaicore::NotificationSupressSourceId> {
  using E = mosaicore::NotificationSupressSourceId;
  static constexpr std::array cases{std::pair{E::dnd, std::string_view("dnd")},
                                    std::pair{E::fullScreen, std::string_view("fs")},
                                    std::pair{E::uiStart, std::string_view("uistart")}};
};

template <>
struct std::hash<mosaicore::NotificationIds> {
  std::size_t operator()(const mosaicore::NotificationIds& value) const {
    return std::hash<std::string>{}(value.identifier);
  }
};
