#pragma once

// The scripted session the example host plays on the main loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Examples/Host/ContentServer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"

namespace example {

// Something that happened during the session that a step may wait for. Plain value; any thread.
struct SessionEvent {
  enum class Kind {
    notification,  // a notification was posted; `detail` is its name
    appeared,      // a screen is on screen; `detail` is its route
    closed,        // a navigator's window closed; `detail` is the navigator's identifier
    navigation,    // a navigation request completed; `detail` is the outcome's name
    served,        // the content server answered a request; `detail` is its path without the query
  };
  Kind kind;
  std::string detail;

  friend bool operator==(const SessionEvent&, const SessionEvent&) = default;
};

// Plays the example's session: a list of steps, each of which does one thing a user or the system would
// do and then waits for the outcomes it expects (notifications, screens on screen, completions), never
// for time. It prints each route change, window and notification as one line, and each step's title
// before it runs. A step that meets an outcome it did not expect, or that does not get its outcomes
// within a generous time-out, ends the session with a failure. When the last step is done it stops the
// main loop. Main thread.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // Seconds a step may wait for its outcomes before the session fails.
  static constexpr double kStepTimeout = 20.0;

  // `server` is the built-in content server, or null when the session uses another one.
  static std::shared_ptr<Session> create(std::shared_ptr<koapi::simulator::SimulatedBackEnd> backEnd,
                                         std::shared_ptr<ContentServer> server);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts observing (also the content server's requests) and submits the first step to the main queue;
  // run the main loop afterwards.
  void begin();
  // 0 once every step has finished, 1 after a failure (also while the session has not ended).
  int exitStatus() const { return exitStatus_; }

 private:
  struct Step {
    std::string title;
    // What the step does; it runs after the step's expectations are set, so that outcomes the action
    // produces synchronously are seen.
    std::function<void(Session&)> action;
    std::vector<SessionEvent> expected;
    // Outcomes expected as well when the session uses the built-in content server: its requests, and
    // what its content causes.
    std::vector<SessionEvent> builtIn = {};
    // What to check once every outcome has come, before the next step (none: nothing).
    std::function<void(Session&)> after = nullptr;
  };

  Session(std::shared_ptr<koapi::simulator::SimulatedBackEnd> backEnd, std::shared_ptr<ContentServer> server);

  std::vector<Step> script();
  void observe();
  void runStep(std::size_t index);
  void handle(const SessionEvent& event);
  void fail(const std::string& message);
  void finish();
  void printNotification(const foundation::Notification& notification);
  // False, after failing the session, when a `MessagesDidLoadNotification` tells of a failed load.
  bool loadSucceeded(const foundation::Notification& notification);

  // What the steps do.
  void startModuleManager();
  void navigate(const std::string& route);
  void ensureNavigation(const std::string& route);
  void goBack();
  void closeFrontWindow();
  void quit();
  void reopen();
  void powerOff();
  void switchFileShield(bool enabled);
  // Posts a notification of the example whose user info names a message placement.
  void post(const std::string& name, const std::string& placement);
  // Fails the session when the content server received a request since the step began.
  void expectNothingServed();
  // The content server answered `request` (on one of its threads).
  void served(const ServedRequest& request);
  std::string summary() const;
  void processWillExit();

  std::shared_ptr<koapi::simulator::SimulatedBackEnd> backEnd_;
  std::shared_ptr<ContentServer> server_;
  std::vector<Step> steps_;
  std::size_t current_ = 0;
  bool running_ = false;
  std::vector<SessionEvent> awaited_;
  // The requests the content server had received when the current step began.
  std::size_t servedBeforeStep_ = 0;
  int exitStatus_ = 1;
  std::vector<foundation::NotificationCenter::ObserverToken> defaultObservers_;
  foundation::NotificationCenter::ObserverToken workspaceObserver_;
};

}  // namespace example
