#pragma once

// The looks of the smart scan: the visual variant that remote configuration chooses, the visuals of the
// current variant and of each step, and the process-wide holder of the current visuals, whose update
// event tells the screens to read them again.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ModuleKit/Services/DroverConfigProviding.h"
#include "Mosaicore/Implementation/Notifications/NotificationVocabulary.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KorvelUIKit/Color.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// Whether the smart scan runs the second-generation flow.
enum class SmartScanBranch { none, smartScan2 };

// The visual variant of the smart scan; its raw value is what remote configuration names.
enum class SmartScanVariant {
  smb,
  zem,
  korvel_vB_gilded,
  korvel_vB_zenith,
  korvel_vB_unison,
  korvel_vA_zenith,
  korvel_vA_unison,
};

// `none` for `smb`, the only variant without the second-generation flow; `smartScan2` for every other.
SmartScanBranch branch(SmartScanVariant variant);

// The keys of remote configuration that the smart scan reads.
namespace droverkeys {
// Its value is the raw value of the variant to use; the host chooses when it is missing or unknown.
inline const modulekit::DroverConfigKeys SmartScanVariant{std::string("smartscan.variant")};
}  // namespace droverkeys

// The visuals of the current variant. The host implements it. Main thread.
class SmartScanVisualsProvider : public virtual foundation::Object {
 public:
  virtual SmartScanVariant variant() const = 0;
  virtual korvelui::Color backgroundColor() const = 0;
  virtual korvelui::Color accentColor() const = 0;
  // The line of stops: the line itself, a passed stop and a stop still to come.
  virtual korvelui::Color lineColor() const = 0;
  virtual korvelui::Color passedStopColor() const = 0;
  virtual korvelui::Color waitingStopColor() const = 0;
  // The texts of a stop.
  virtual korvelui::Color titleColor() const = 0;
  virtual korvelui::Color subtitleColor() const = 0;
};

// The colour of a step's outcome shown with `severity`: the theme's `success` for success, `attention`
// for a warning, `critical` for an alert or a failure. `info` and `primary` have no step colour: asking
// for one is a programming error that stops the process. Any thread.
korvelui::Color stepColor(NotificationSeverity severity);

// The visuals of one step. The host implements it. Thread rules are the adopter's.
class SmartScanStepVisualsProvider {
 public:
  virtual ~SmartScanStepVisualsProvider() = default;
  // The severity shown when the step finds issues, and when it succeeds.
  virtual NotificationSeverity issueSeverity() const = 0;
  virtual NotificationSeverity successSeverity() const = 0;
  // The name of the step's image in the host's assets.
  virtual std::string imageName() const = 0;

  korvelui::Color issueColor() const { return stepColor(issueSeverity()); }
  korvelui::Color successColor() const { return stepColor(successSeverity()); }
};

// The process-wide holder of the current visuals. `current` belongs to the main thread; the update event
// is thread-safe and made once, on first use, from any thread.
class SmartScanVisuals {
 public:
  SmartScanVisuals() = delete;

  // None until the host sets one.
  static std::shared_ptr<SmartScanVisualsProvider> current();
  // Stores `provider` and, unless it is null, fires the update event. A provider set again fires again.
  static void setCurrent(std::shared_ptr<SmartScanVisualsProvider> provider);

  // Fired (with `assign`, so every firing reaches every subscriber) when `current` is set to a provider
  // and by `performUpdate`; subscribers read `current` again.
  static std::shared_ptr<toolkit::RxObservable<foundation::Unit>> updateEvent();
  // Replaces the event; a null one is made again on next use. Any thread.
  static void setUpdateEvent(std::shared_ptr<toolkit::RxObservable<foundation::Unit>> event);
  // Fires the update event, with or without a current provider. Any thread.
  static void performUpdate();
};

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::SmartScanVariant> {
  using E = mosaicore::SmartScanVariant;
  static constexpr std::array cases{
      std::pair{E::smb, std::string_view("smb")},
      std::pair{E::zem, std::string_view("zem")},
      std::pair{E::korvel_vB_gilded, std::string_view("vB_gilded")},
      std::pair{E::korvel_vB_zenith, std::string_view("vB_zenith")},
      std::pair{E::korvel_vB_unison, std::string_view("vB_unison")},
      std::pair{E::korvel_vA_zenith, std::string_view("vA_zenith")},
      std::pair{E::korvel_vA_unison, std::string_view("vA_unison")},
  };
};
