#include "Platform/AppKit/SystemSleepWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "Platform/AppKit/Workspace.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Diagnostics.h"
#include "Platform/Foundation/Error.h"

namespace appkit {

namespace {

constexpr const char* kLoginManager = "org.freedesktop.login1";
constexpr const char* kLoginManagerPath = "/org/freedesktop/login1";
constexpr const char* kLoginManagerInterface = "org.freedesktop.login1.Manager";

std::string describe(int negativeErrno) { return foundation::systemErrorDescription(-negativeErrno); }

int onPrepareForSleep(sd_bus_message* message, void*, sd_bus_error*) {
  int start = 0;
  if (sd_bus_message_read(message, "b", &start) < 0) return 0;
  const std::string& name = start ? Workspace::willSleepNotification : Workspace::didWakeNotification;
  dispatch::DispatchQueue::main()->async([name] { Workspace::shared()->notificationCenter()->post(name); });
  return 0;
}

// Milliseconds until the bus's next time-out (an absolute time on the monotonic clock), -1 for none.
int pollTimeout(sd_bus* bus) {
  std::uint64_t until = 0;
  if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t nowMicros = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1000;
  if (until <= nowMicros) return 0;
  std::uint64_t millis = (until - nowMicros + 999) / 1000;
  return millis > 60'000 ? 60'000 : static_cast<int>(millis);
}

}  // namespace

std::unique_ptr<SystemSleepWatcher> SystemSleepWatcher::connect(const std::string& address, std::string* error) {
  auto fail = [&](const char* what, int r) -> std::unique_ptr<SystemSleepWatcher> {
    if (error) *error = std::string(what) + ": " + describe(r);
    return nullptr;
  };
  sd_bus* bus = nullptr;
  int r = 0;
  if (address.empty()) {
    r = sd_bus_open_system(&bus);
  } else if ((r = sd_bus_new(&bus)) >= 0) {
    if ((r = sd_bus_set_address(bus, address.c_str())) >= 0 && (r = sd_bus_set_bus_client(bus, 1)) >= 0) {
      r = sd_bus_start(bus);
    }
  }
  if (r < 0) {
    sd_bus_unref(bus);
    return fail("cannot connect to the bus", r);
  }
  sd_bus_slot* slot = nullptr;
  r = sd_bus_match_signal(bus, &slot, kLoginManager, kLoginManagerPath, kLoginManagerInterface, "PrepareForSleep",
                          onPrepareForSleep, nullptr);
  if (r < 0) {
    sd_bus_flush_close_unref(bus);
    return fail("cannot subscribe to the login manager's sleep signal", r);
  }
  int stopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopEvent < 0) {
    int code = -errno;
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
    return fail("cannot create an event descriptor", code);
  }
  return std::unique_ptr<SystemSleepWatcher>(new SystemSleepWatcher(bus, slot, stopEvent));
}

void SystemSleepWatcher::startShared() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    // Kept for the life of the process: the reading thread must not outlive the bus it reads.
    static std::unique_ptr<SystemSleepWatcher> watcher;
    watcher = connect({}, &error);
    if (!watcher) {
      foundation::reportDiagnostic(foundation::DiagnosticLevel::info, "system sleep",
                                   "System sleep and wake are not observed (no system bus): " + error);
    }
  });
}

SystemSleepWatcher::SystemSleepWatcher(sd_bus* bus, sd_bus_slot* slot, int stopEvent)
    : bus_(bus), slot_(slot), stopEvent_(stopEvent), thread_([this] { readBus(); }) {}

SystemSleepWatcher::~SystemSleepWatcher() {
  std::uint64_t one = 1;
  (void)!::write(stopEvent_, &one, sizeof one);
  thread_.join();
  sd_bus_slot_unref(slot_);
  sd_bus_flush_close_unref(bus_);
  ::close(stopEvent_);
}

void SystemSleepWatcher::readBus() {
  for (;;) {
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) return;  // the bus went away: no more sleep and wake for this process
    if (r > 0) continue;
    int events = sd_bus_get_events(bus_);
    if (events < 0) return;
    pollfd descriptors[2] = {{sd_bus_get_fd(bus_), static_cast<short>(events), 0}, {stopEvent_, POLLIN, 0}};
    if (::poll(descriptors, 2, pollTimeout(bus_)) < 0 && errno != EINTR) return;
    if (descriptors[1].revents != 0) return;
  }
}

}  // namespace appkit
