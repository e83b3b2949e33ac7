#pragma once

// Sleep and wake of the system, as the login manager announces them on the system bus.

#include <memory>
#include <string>
#include <thread>

struct sd_bus;
struct sd_bus_slot;

namespace appkit {

// Watches the login manager's "PrepareForSleep" signal on a message bus and posts the workspace's
// will-sleep notification (when the signal says the system is going to sleep) or did-wake notification
// (when it says the system has resumed) on the workspace's centre, from the main queue. Only signals sent
// by the owner of the login manager's bus name count. It reads the bus on a thread of its own; create and
// destroy it on any one thread.
class SystemSleepWatcher {
 public:
  // Connects to the bus at `address` (the system bus when empty) and starts watching. Answers null, with
  // the reason in `error` when given, when the bus cannot be reached or refuses the subscription.
  static std::unique_ptr<SystemSleepWatcher> connect(const std::string& address, std::string* error = nullptr);
  // Starts the process's one watcher on the system bus, once; without a system bus it reports one info
  // diagnostic (`foundation::reportDiagnostic`) and the process goes on without sleep and wake
  // notifications. Any thread.
  static void startShared();

  ~SystemSleepWatcher();
  SystemSleepWatcher(const SystemSleepWatcher&) = delete;
  SystemSleepWatcher& operator=(const SystemSleepWatcher&) = delete;

 private:
  SystemSleepWatcher(sd_bus* bus, sd_bus_slot* slot, int stopEvent);
  void readBus();

  sd_bus* bus_;
  sd_bus_slot* slot_;
  int stopEvent_;  // an event descriptor that ends the reading thread
  std::thread thread_;
};

}  // namespace appkit
