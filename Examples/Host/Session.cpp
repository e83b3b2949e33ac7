#include "Examples/Host/Session.h"

#include <algorithm>
#include <any>
#include <cstdio>
#include <utility>

#include "Examples/Shared/ExampleVocabulary.h"
#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/NavigationFunctions.h"
#include "ModuleKit/NavigationPromise.h"
#include "ModuleKit/RouteIdentifiers.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "ToolKit/Result.h"

namespace example {

namespace {

using Kind = SessionEvent::Kind;
namespace Route = modulekit::Route;
using modulekit::NavigatorID::MainNavigatorID;

// The plug-ins the session loads, by bundle name.
const modulekit::ModuleManager::ModuleNames kModuleNames{{"ExampleScreens"}, {"ExampleServices"}};

// The text under `key` in the notification's user info; empty when there is none. The framework's
// navigation notifications are keyed by `NotificationKey` values, the example's own by strings.
template <class Key>
std::string text(const foundation::Notification& notification, const Key& key) {
  if (!notification.userInfo) return {};
  auto it = notification.userInfo->find(foundation::AnyHashable(key));
  if (it == notification.userInfo->end()) return {};
  const auto* value = std::any_cast<std::string>(&it->second);
  return value ? *value : std::string();
}

const char* name(modulekit::RoutingRejectionReason reason) {
  switch (reason) {
    case modulekit::RoutingRejectionReason::resigned:
      return "resigned";
    case modulekit::RoutingRejectionReason::navigatorBusy:
      return "navigatorBusy";
    case modulekit::RoutingRejectionReason::viewControllerBusy:
      return "viewControllerBusy";
    case modulekit::RoutingRejectionReason::unavailable:
      return "unavailable";
  }
  return "unknown";
}

std::string describe(const SessionEvent& event) {
  switch (event.kind) {
    case Kind::notification:
      return "notification " + event.detail;
    case Kind::appeared:
      return "screen " + event.detail + " on screen";
    case Kind::closed:
      return "window of " + event.detail + " closed";
    case Kind::navigation:
      return "navigation completed with " + event.detail;
    case Kind::served:
      return "the content server answering " + event.detail;
  }
  return event.detail;
}

// What the messaging says of a load that the throttle window held back.
const std::string kTooEarlyOutcome = "IPMErrors.tooEarly";

SessionEvent notified(std::string name) { return {Kind::notification, std::move(name)}; }
SessionEvent appeared(std::string route) { return {Kind::appeared, std::move(route)}; }
SessionEvent closed(std::string navigatorID) { return {Kind::closed, std::move(navigatorID)}; }
SessionEvent completed(modulekit::RoutingRejectionReason reason) { return {Kind::navigation, name(reason)}; }
SessionEvent answered(std::string path) { return {Kind::served, std::move(path)}; }

}  // namespace

std::shared_ptr<Session> Session::create(std::shared_ptr<koapi::simulator::SimulatedBackEnd> backEnd,
                                         std::shared_ptr<ContentServer> server) {
  return std::shared_ptr<Session>(new Session(std::move(backEnd), std::move(server)));
}

Session::Session(std::shared_ptr<koapi::simulator::SimulatedBackEnd> backEnd, std::shared_ptr<ContentServer> server)
    : backEnd_(std::move(backEnd)), server_(std::move(server)) {}

Session::~Session() {
  for (const auto& token : defaultObservers_) foundation::NotificationCenter::defaultCenter()->removeObserver(token);
  if (workspaceObserver_) appkit::Workspace::shared()->notificationCenter()->removeObserver(workspaceObserver_);
  appkit::Application::shared()->setProcessExit(nullptr);
}

std::vector<Session::Step> Session::script() {
  using modulekit::RoutingRejectionReason;
  return {
      {"start the module manager with the start-up navigation",
       [](Session& s) { s.startModuleManager(); },
       {notified(modulekit::SharedServicesDidInitializeNotification), appeared(Route::Dashboard::Home)}},
      {"open the scans through the promise form, which retries while the window is busy",
       [](Session& s) { s.ensureNavigation(Route::Scanning::Scans); },
       {completed(RoutingRejectionReason::resigned), appeared(Route::Scanning::Scans)}},
      {"start a scan",
       [](Session& s) { s.navigate(Route::Scanning::Progress); },
       {completed(RoutingRejectionReason::resigned), appeared(Route::Scanning::Progress)}},
      {"go back while the scan runs",
       [](Session& s) { s.goBack(); },
       {completed(RoutingRejectionReason::viewControllerBusy)}},
      {"the back end finishes the scan",
       [](Session& s) { s.backEnd_->postNotification(ScanDidFinishNotification); },
       {notified(ScanDidFinishNotification), completed(RoutingRejectionReason::resigned),
        appeared(Route::Scanning::Scans)}},
      {"go back to the dashboard",
       [](Session& s) { s.goBack(); },
       {completed(RoutingRejectionReason::resigned), appeared(Route::Dashboard::Home)}},
      {"open the settings",
       [](Session& s) { s.navigate(Route::Preferences::Preferences); },
       {completed(RoutingRejectionReason::resigned), appeared(Route::Preferences::Preferences)}},
      {"switch the file shield off in the settings",
       [](Session& s) { s.switchFileShield(false); },
       {notified(std::string(koapi::KOAPIFileShieldConfigChangedNotification)),
        notified(ShieldWriteDidSettleNotification), notified(ShieldDidChangeNotification),
        notified(DashboardStatusDidChangeNotification)}},
      {"go back to the dashboard",
       [](Session& s) { s.goBack(); },
       {completed(RoutingRejectionReason::resigned), appeared(Route::Dashboard::Home)}},
      {"fetch the dashboard's messages from the content server; their views are reported",
       [](Session& s) { s.post(LoadMessagesNotification, "dashboard"); },
       {notified(MessagesDidLoadNotification)},
       {answered("/ipm/content"), notified(DashboardStatusDidChangeNotification), answered("/ipm/track/view"),
        answered("/ipm/track/view")}},
      {"fetch the messages placement: its request carries the view counters of the dashboard's messages",
       [](Session& s) { s.post(LoadMessagesNotification, "messages"); },
       {notified(MessagesDidLoadNotification)},
       {answered("/ipm/content"), notified(DashboardStatusDidChangeNotification), answered("/ipm/track/view")}},
      {"close the dashboard's messages",
       [](Session& s) { s.post(CloseMessagesNotification, "dashboard"); },
       {notified(MessagesDidCloseNotification)},
       {notified(DashboardStatusDidChangeNotification), answered("/ipm/track/close"), answered("/ipm/track/close")}},
      {"load the dashboard's messages again within the throttle window: nothing is fetched",
       [](Session& s) { s.post(LoadMessagesNotification, "dashboard"); },
       {notified(MessagesDidLoadNotification)},
       {},
       [](Session& s) { s.expectNothingServed(); }},
      {"open the message of the messages placement: its page opens in the message window and calls the bridge",
       [](Session& s) { s.post(OpenMessageNotification, "messages"); },
       {notified(MessageWindowDidOpenNotification), notified(BridgeDidAnswerNotification),
        notified(PageDidRunScriptNotification)},
       {answered("/ipm/track/action"), answered("/ipm/page")}},
      {"close the message window",
       [](Session& s) { s.closeFrontWindow(); },
       {notified(MessageWindowDidCloseNotification)}},
      {"open the feedback form in a window of its own",
       [](Session& s) { s.navigate(Route::MainModule::FeedbackForm); },
       {completed(RoutingRejectionReason::resigned), appeared(Route::MainModule::FeedbackForm)}},
      {"close the feedback window",
       [](Session& s) { s.closeFrontWindow(); },
       {closed(modulekit::NavigatorID::Feedback)}},
      {"quit: the application keeps running as an agent",
       [](Session& s) { s.quit(); },
       {notified(modulekit::AppDidTransformIntoAgentAppNotification), closed(MainNavigatorID)}},
      {"reopen the application",
       [](Session& s) { s.reopen(); },
       {notified(modulekit::AppDidTransformIntoRegularAppNotification), appeared(Route::Dashboard::Home)}},
      {"the system powers off",
       [](Session& s) { s.powerOff(); },
       {notified(appkit::Workspace::willPowerOffNotification),
        notified(appkit::Application::willTerminateNotification)}},
  };
}

void Session::begin() {
  steps_ = script();
  // Another server's requests are not seen here, nor is its content known: with it the steps wait only
  // for what the application tells.
  if (server_) {
    for (auto& step : steps_) step.expected.insert(step.expected.end(), step.builtIn.begin(), step.builtIn.end());
  }
  observe();
  // The process ends by returning from `main` once the session is over, after the main loop has stopped.
  std::weak_ptr<Session> weakSelf = weak_from_this();
  appkit::Application::shared()->setProcessExit([weakSelf] {
    if (auto self = weakSelf.lock()) self->processWillExit();
  });
  if (server_) {
    // The server answers on its own threads; the session hears of it on the main queue.
    server_->setRequestHandler([weakSelf](const ServedRequest& request) {
      dispatch::DispatchQueue::main()->async([weakSelf, request] {
        if (auto self = weakSelf.lock()) self->served(request);
      });
    });
  }
  running_ = true;
  dispatch::DispatchQueue::main()->async([weakSelf] {
    if (auto self = weakSelf.lock()) self->runStep(0);
  });
}

void Session::observe() {
  std::weak_ptr<Session> weakSelf = weak_from_this();
  auto center = foundation::NotificationCenter::defaultCenter();
  // Every notification of the process, on the main queue, so that the lines keep one order.
  defaultObservers_.push_back(center->addObserver(
      std::nullopt, nullptr, foundation::OperationQueue::main(), [weakSelf](const foundation::Notification& n) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->printNotification(n);
        if (n.name == ScreenDidAppearNotification) {
          self->handle(appeared(text(n, kRouteKey)));
          return;
        }
        if (n.name == modulekit::navigatorWillClose) {
          self->handle(closed(text(n, modulekit::NotificationKey::navigatorID)));
        }
        if (n.name == MessagesDidLoadNotification && !self->loadSucceeded(n)) return;
        self->handle(notified(n.name));
      }));
  // The system's session events come on the workspace's own centre.
  workspaceObserver_ = appkit::Workspace::shared()->notificationCenter()->addObserver(
      appkit::Workspace::willPowerOffNotification, nullptr, foundation::OperationQueue::main(),
      [weakSelf](const foundation::Notification& n) {
        auto self = weakSelf.lock();
        if (!self) return;
        printLine("notification: " + n.name + " (workspace)");
        self->handle(notified(n.name));
      });
}

bool Session::loadSucceeded(const foundation::Notification& n) {
  // The throttle's answer is a load that rightly sent nothing; any other failure ends the session now,
  // with its cause, rather than as outcomes missing from later steps.
  const std::string outcome = text(n, kOutcomeKey);
  if (outcome == "displayed" || outcome == kTooEarlyOutcome) return true;
  fail("step " + std::to_string(current_ + 1) + " could not fetch the messages of the " + text(n, kPlacementKey) +
       " placement: " + outcome);
  return false;
}

void Session::printNotification(const foundation::Notification& n) {
  if (n.name == modulekit::activeRouteDidChangeNotification) {
    std::string oldRoute = text(n, modulekit::NotificationKey::oldRoute);
    printLine("route: " + text(n, modulekit::NotificationKey::navigatorID) + " shows " +
              text(n, modulekit::NotificationKey::newRoute) + " (was " + (oldRoute.empty() ? "none" : oldRoute) + ")");
  } else if (n.name == ScreenDidAppearNotification) {
    printLine("screen: " + text(n, kRouteKey) + " is on screen in " + text(n, kNavigatorIDKey));
  } else if (n.name == modulekit::navigatorWillClose) {
    printLine("notification: " + n.name + " (" + text(n, modulekit::NotificationKey::navigatorID) + ")");
  } else if (n.name == modulekit::routeUnavailableNotification) {
    printLine("notification: " + n.name + " (" + text(n, modulekit::NotificationKey::unavailableRoute) + ")");
  } else {
    printLine("notification: " + n.name);
  }
}

void Session::runStep(std::size_t index) {
  if (!running_) return;
  if (index == steps_.size()) {
    finish();
    return;
  }
  current_ = index;
  const Step& step = steps_[index];
  awaited_ = step.expected;
  servedBeforeStep_ = server_ ? server_->requests().size() : 0;
  printLine("");
  printLine("step " + std::to_string(index + 1) + ": " + step.title);
  // A generous bound, so that a session that hangs ends with a message instead of forever.
  std::weak_ptr<Session> weakSelf = weak_from_this();
  dispatch::DispatchQueue::main()->asyncAfter(dispatch::DispatchTime::now() + kStepTimeout, [weakSelf, index] {
    auto self = weakSelf.lock();
    if (!self || !self->running_ || self->current_ != index) return;
    std::string waiting;
    for (const auto& event : self->awaited_) waiting += (waiting.empty() ? "" : ", ") + describe(event);
    self->fail("step " + std::to_string(index + 1) + " did not finish within " +
               std::to_string(static_cast<int>(kStepTimeout)) + " seconds; still waiting for: " + waiting);
  });
  step.action(*this);
}

void Session::handle(const SessionEvent& event) {
  if (!running_) return;
  auto it = std::find(awaited_.begin(), awaited_.end(), event);
  if (it == awaited_.end()) {
    // Other notifications are only printed; an outcome of a request the step did not expect is a fault.
    if (event.kind == Kind::navigation) {
      fail("step " + std::to_string(current_ + 1) + " got an unexpected outcome: " + describe(event));
    }
    return;
  }
  awaited_.erase(it);
  if (!awaited_.empty()) return;
  if (const auto& after = steps_[current_].after) {
    after(*this);
    if (!running_) return;
  }
  // The next step starts on a later turn of the main loop, once what is running now has finished.
  std::weak_ptr<Session> weakSelf = weak_from_this();
  std::size_t next = current_ + 1;
  dispatch::DispatchQueue::main()->async([weakSelf, next] {
    if (auto self = weakSelf.lock()) self->runStep(next);
  });
}

void Session::fail(const std::string& message) {
  running_ = false;
  exitStatus_ = 1;
  std::fprintf(stderr, "MosaicoreExample: the session failed: %s\n", message.c_str());
  std::fflush(stderr);
  dispatch::MainLoop::stop();
}

void Session::finish() {
  running_ = false;
  exitStatus_ = 0;
  printLine("");
  printLine(summary());
  dispatch::MainLoop::stop();
}

void Session::startModuleManager() { modulekit::ModuleManager::start(kModuleNames, std::nullopt, true); }

void Session::navigate(const std::string& route) {
  std::weak_ptr<Session> weakSelf = weak_from_this();
  modulekit::navigate(route, foundation::AnyDictionary{}, std::nullopt, true, true,
                      [weakSelf, route](modulekit::RoutingRejectionReason reason) {
                        printLine("navigation: to " + route + " answered " + name(reason));
                        if (auto self = weakSelf.lock()) self->handle(completed(reason));
                      });
}

void Session::ensureNavigation(const std::string& route) {
  std::weak_ptr<Session> weakSelf = weak_from_this();
  modulekit::NavigationPromise::ensureNavigation(route, foundation::AnyDictionary{}, 0.1, 5.0)
      ->finally(dispatch::DispatchQueue::main(),
                [weakSelf, route](const toolkit::Result<foundation::Unit, modulekit::NavigationError>& outcome) {
                  auto self = weakSelf.lock();
                  if (const auto* error = outcome.ifFailure()) {
                    printLine("navigation: to " + route + " failed: " + error->description());
                    if (self) self->fail("the navigation to " + route + " failed: " + error->description());
                    return;
                  }
                  printLine("navigation: to " + route + " fulfilled");
                  if (self) self->handle(completed(modulekit::RoutingRejectionReason::resigned));
                });
}

void Session::goBack() {
  std::weak_ptr<Session> weakSelf = weak_from_this();
  modulekit::navigateBack(MainNavigatorID, std::nullopt, [weakSelf](modulekit::RoutingRejectionReason reason) {
    printLine(std::string("navigation: back answered ") + name(reason));
    if (auto self = weakSelf.lock()) self->handle(completed(reason));
  });
}

void Session::closeFrontWindow() {
  // As if the user clicked the close button of the window in front; its screen may object.
  auto window = appkit::Application::shared()->keyWindow();
  if (!window) {
    fail("there is no window in front to close");
    return;
  }
  printLine("window: the user closes \"" + window->title() + "\"");
  window->performClose();
}

void Session::quit() {
  printLine("quit: the user quits the application");
  appkit::Application::shared()->terminate(nullptr);
}

void Session::reopen() {
  printLine("reopen: the user clicks the application's icon");
  appkit::Application::shared()->reopen();
}

void Session::powerOff() {
  appkit::Workspace::shared()->notificationCenter()->post(appkit::Workspace::willPowerOffNotification);
  printLine("quit: the system asks the application to quit");
  appkit::Application::shared()->terminate(nullptr);
}

void Session::switchFileShield(bool enabled) {
  printLine(std::string("settings: the user switches the file shield ") + (enabled ? "on" : "off"));
  foundation::NotificationCenter::defaultCenter()->post(
      SwitchFileShieldNotification, nullptr,
      foundation::UserInfo{{kEnabledKey, std::any(std::string(enabled ? "on" : "off"))}});
}

void Session::post(const std::string& name, const std::string& placement) {
  foundation::NotificationCenter::defaultCenter()->post(name, nullptr,
                                                        foundation::UserInfo{{kPlacementKey, std::any(placement)}});
}

void Session::expectNothingServed() {
  if (!server_) return;
  const std::size_t count = server_->requests().size();
  if (count != servedBeforeStep_) {
    fail("the content server received " + std::to_string(count - servedBeforeStep_) + " requests during step " +
         std::to_string(current_ + 1));
    return;
  }
  printLine("server: received nothing during this step (" + std::to_string(count) + " requests so far)");
}

void Session::served(const ServedRequest& request) {
  printLine("server: answered GET " + request.path + " (Cookie: " + (request.cookie.empty() ? "none" : request.cookie) +
            ")");
  handle(answered(request.path.substr(0, request.path.find('?'))));
}

std::string Session::summary() const {
  auto requests = [](int count, const char* kind) {
    return std::to_string(count) + " " + kind + (count == 1 ? " request" : " requests");
  };
  std::string text = "session: ended after " + std::to_string(steps_.size()) + " steps";
  if (server_) {
    int content = 0;
    int tracking = 0;
    int pages = 0;
    for (const auto& request : server_->requests()) {
      if (request.path.rfind("/ipm/content", 0) == 0) ++content;
      if (request.path.rfind("/ipm/track/", 0) == 0) ++tracking;
      if (request.path.rfind("/ipm/page", 0) == 0) ++pages;
    }
    text += "; the content server answered " + requests(content, "content") + ", " + requests(tracking, "tracking") +
            " and " + requests(pages, "page");
  }
  return text;
}

void Session::processWillExit() {
  // The application granted termination: this is the session's end when it was the last step's outcome.
  if (!running_) return;
  if (current_ + 1 == steps_.size() && awaited_.empty()) {
    finish();
  } else {
    fail("the application ended during step " + std::to_string(current_ + 1));
  }
}

}  // namespace example
