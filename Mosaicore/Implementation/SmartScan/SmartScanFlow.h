#pragma once

// The vocabulary of the smart scan, a guided flow of steps that the host runs and shows as a line of
// stops: step identifiers, where a stop stands and how its work goes, progress updates, the observable
// data of a stop and of a step's progress screen, transitions between step screens, why a scan stops,
// and the contracts of a step and of the host of the steps. The steps, the flow and the screens are the
// host's.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "ModuleKit/ViewControllerBase.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/KorvelUIKit/Color.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The steps of the smart scan. Raw values compare exactly, capitals included.
enum class SmartScanStepIdentifier {
  update,
  setupWizard,
  virusScan,
  browsingPrivacy,
  cleanClutter,
  securityUpsell,
  performanceUpsell,
  zenithUpsell,
};

// Where a stop stands in the flow.
enum class SmartScanFlowStatus { waiting, presenting, passed, skipped };

// How a step screen replaces the previous one.
enum class SmartScanTransitionType { forward, backward, localIn, localOut };

// Why the scan is asked to stop: an error, with its explanation, or the user. Plain value.
struct SmartScanStopRequestReasons {
  struct error {
    std::string explanation;
    friend bool operator==(const error&, const error&) = default;
  };
  struct user {
    friend bool operator==(const user&, const user&) = default;
  };

  SmartScanStopRequestReasons(error value) : value(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  SmartScanStopRequestReasons(user value) : value(value) {}              // NOLINT(google-explicit-constructor)

  std::variant<error, user> value;
};

// A progress update: how far (from 0 to 1) and over how many seconds to animate to it. Thread rules are
// the adopter's.
class SmartScanProgressUpdateDataProtocol {
 public:
  virtual ~SmartScanProgressUpdateDataProtocol() = default;
  virtual double progress() const = 0;
  virtual double duration() const = 0;
};

// A progress update with what to run once it is shown. Plain value; the completion runs where the host
// calls it.
class SmartScanProgressUpdateData final : public SmartScanProgressUpdateDataProtocol {
 public:
  SmartScanProgressUpdateData(double progress, double duration, std::function<void()> completion)
      : progress_(progress), duration_(duration), completion_(std::move(completion)) {}

  double progress() const override { return progress_; }
  double duration() const override { return duration_; }
  const std::function<void()>& completion() const { return completion_; }

 private:
  double progress_;
  double duration_;
  std::function<void()> completion_;
};

// The state of the work inside a stop. Plain value.
struct SmartScanProcessStatus {
  struct running {
    SmartScanProgressUpdateData data;
  };
  // True for success, false for failure, none when there is no verdict.
  struct finished {
    std::optional<bool> success;
  };
  struct waiting {};

  SmartScanProcessStatus(running value) : value(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  SmartScanProcessStatus(finished value) : value(value) {}            // NOLINT(google-explicit-constructor)
  SmartScanProcessStatus(waiting value) : value(value) {}             // NOLINT(google-explicit-constructor)

  // Every `finished`, with or without a verdict.
  bool isFinished() const { return std::holds_alternative<finished>(value); }
  // Only `finished(false)`.
  bool isFailed() const {
    const auto* done = std::get_if<finished>(&value);
    return done != nullptr && done->success == false;
  }

  std::variant<running, finished, waiting> value;
};

// A text of the line of stops with its colour (none: the default one). Plain value.
struct SmartScanMetroTextData {
  SmartScanMetroTextData(std::string text, std::optional<korvelui::Color> color)
      : text(std::move(text)), color(color) {}

  std::string text;
  std::optional<korvelui::Color> color;

  friend bool operator==(const SmartScanMetroTextData&, const SmartScanMetroTextData&) = default;
};

// The observable data of one stop on the line: empty title and subtitle, `waiting` in the flow and in its
// work until the host's flow assigns them. The observables are thread-safe; their handlers run on the
// assigning thread unless registered with a queue.
class SmartScanMetroStopData : public virtual foundation::Object {
 public:
  SmartScanMetroStopData();

  const std::shared_ptr<toolkit::RxObservable<SmartScanMetroTextData>> title;
  const std::shared_ptr<toolkit::RxObservable<SmartScanMetroTextData>> subtitle;
  const std::shared_ptr<toolkit::RxObservable<SmartScanFlowStatus>> flowStatus;
  const std::shared_ptr<toolkit::RxObservable<SmartScanProcessStatus>> processStatus;
};

// Which kind of scanning screen a progress screen shows.
enum class ScreenViewForScanningCategories {
  update,
  smartScan,
  security,
  performance,
  deep,
  target,
  drive,
  custom,
  mac
};

// What a step's progress screen shows. The observables are thread-safe and start empty, with progress 0
// over 0 seconds; the plain members belong to the main thread.
class SmartScanStepProgressScreenData : public virtual foundation::Object {
 public:
  using Progress = std::shared_ptr<const SmartScanProgressUpdateDataProtocol>;

  explicit SmartScanStepProgressScreenData(modulekit::ViewControllerSetupContext context);

  const std::shared_ptr<toolkit::RxObservable<std::string>> title;
  const std::shared_ptr<toolkit::RxObservable<std::string>> subtitle;
  const std::shared_ptr<toolkit::RxObservable<std::string>> progressDescription;
  const std::shared_ptr<toolkit::RxObservable<Progress>> progress;
  const std::shared_ptr<toolkit::RxObservable<std::string>> currentObjectPath;

  // `update` until set.
  virtual ScreenViewForScanningCategories category() const { return category_; }
  virtual void setCategory(ScreenViewForScanningCategories value) { category_ = value; }
  virtual const modulekit::ViewControllerSetupContext& context() const { return context_; }
  virtual void setContext(modulekit::ViewControllerSetupContext value) { context_ = std::move(value); }
  // The title of the screen's call-to-action button, and what it does; none until set.
  virtual const std::optional<std::string>& ctaTitle() const { return ctaTitle_; }
  virtual void setCtaTitle(std::optional<std::string> value) { ctaTitle_ = std::move(value); }
  virtual const std::function<void()>& ctaAction() const { return ctaAction_; }
  virtual void setCtaAction(std::function<void()> value) { ctaAction_ = std::move(value); }

 private:
  ScreenViewForScanningCategories category_ = ScreenViewForScanningCategories::update;
  modulekit::ViewControllerSetupContext context_;
  std::optional<std::string> ctaTitle_;
  std::function<void()> ctaAction_;
};

class SmartScanStepDelegate;
class SmartScanStepVisualsProvider;

// One step of the smart scan. The host implements it and its flow calls it. Main thread.
class SmartScanStepProtocol : public virtual foundation::Object {
 public:
  virtual SmartScanStepIdentifier identifier() const = 0;
  // The host of the step, held weakly.
  virtual std::shared_ptr<SmartScanStepDelegate> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<SmartScanStepDelegate> delegate) = 0;
  // The step's stop on the line, its progress screen and its colours.
  virtual std::shared_ptr<SmartScanMetroStopData> metroData() const = 0;
  virtual std::shared_ptr<SmartScanStepProgressScreenData> progressScreenData() const = 0;
  virtual std::shared_ptr<const SmartScanStepVisualsProvider> visuals() const = 0;
  // Gets ready before the flow reaches the step, runs it, asks it to stop, and passes over it.
  virtual void prepare() = 0;
  virtual void start() = 0;
  virtual void stop(const SmartScanStopRequestReasons& reason) = 0;
  virtual void skip() = 0;
};

// The host of the steps: it presents their screens and hears how they go. The host implements it. Main
// thread; every completion is called on the main thread once the presentation is done.
class SmartScanStepDelegate : public virtual foundation::Object {
 public:
  using Completion = std::function<void()>;

  virtual void stepDidStart(const std::shared_ptr<SmartScanStepProtocol>& step) = 0;
  virtual void stepDidFinish(const std::shared_ptr<SmartScanStepProtocol>& step, std::optional<bool> success) = 0;
  virtual void presentAsSheet(const std::shared_ptr<appkit::ViewController>& viewController, Completion completion) = 0;
  virtual void presentProgressScreen(const std::shared_ptr<SmartScanStepProtocol>& for_, SmartScanTransitionType type,
                                     Completion completion) = 0;
  virtual void dismissSheet(const std::shared_ptr<appkit::ViewController>& viewController) = 0;
  virtual void presentEmptyController(const std::shared_ptr<SmartScanStepProtocol>& step, Completion completion) = 0;
  virtual void stepRequestsStop(const std::shared_ptr<SmartScanStepProtocol>& step,
                                const SmartScanStopRequestReasons& reason) = 0;
  virtual void stepRequestsSkip(const std::shared_ptr<SmartScanStepProtocol>& step) = 0;

  // The presentations with a completion that does nothing.
  void presentAsSheet(const std::shared_ptr<appkit::ViewController>& viewController) {
    presentAsSheet(viewController, [] {});
  }
  void presentProgressScreen(const std::shared_ptr<SmartScanStepProtocol>& for_, SmartScanTransitionType type) {
    presentProgressScreen(for_, type, [] {});
  }
  void presentEmptyController(const std::shared_ptr<SmartScanStepProtocol>& step) {
    presentEmptyController(step, [] {});
  }
};

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::SmartScanStepIdentifier> {
  using E = mosaicore::SmartScanStepIdentifier;
  static constexpr std::array cases{
      std::pair{E::update, std::string_view("update")},
      std::pair{E::setupWizard, std::string_view("setupWizard")},
      std::pair{E::virusScan, std::string_view("virusScan")},
      std::pair{E::browsingPrivacy, std::string_view("BrowsingPrivacy")},
      std::pair{E::cleanClutter, std::string_view("CleanClutter")},
      std::pair{E::securityUpsell, std::string_view("securityUpsell")},
      std::pair{E::performanceUpsell, std::string_view("performanceUpsell")},
      std::pair{E::zenithUpsell, std::string_view("zenithUpsell")},
  };
};
