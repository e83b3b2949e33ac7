#include "Platform/AppKit/SystemSleepWatcher.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Process.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

// A private message bus of our own, on which the test plays the login manager.
class PrivateBus {
 public:
  PrivateBus() {
    daemon_.executablePath = "/usr/bin/dbus-daemon";
    daemon_.arguments = {"--session", "--nofork", "--nopidfile", "--print-address=1"};
    daemon_.standardOutput = foundation::Pipe::create();
    daemon_.launch();
    int fd = daemon_.standardOutput->fileHandleForReading();
    char c = 0;
    pollfd ready{fd, POLLIN, 0};
    while (::poll(&ready, 1, 10'000) == 1 && ::read(fd, &c, 1) == 1 && c != '\n') address += c;
  }
  ~PrivateBus() {
    daemon_.terminate();
    daemon_.waitUntilExit();
  }
  std::string address;

 private:
  foundation::Process daemon_;
};

TEST(SystemSleepWatcherTest, UnreachableBusAnswersNullWithTheReason) {
  std::string error;
  EXPECT_EQ(appkit::SystemSleepWatcher::connect("unix:path=/nonexistent/bus", &error), nullptr);
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

// Only the owner of the login manager's name is heard; its signal becomes the workspace's notifications.
TEST(SystemSleepWatcherTest, PrepareForSleepBecomesWillSleepAndDidWakeOnTheMainThread) {
  if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no message bus daemon";
  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty());
  std::string error;
  auto watcher = appkit::SystemSleepWatcher::connect(bus.address, &error);
  ASSERT_NE(watcher, nullptr) << error;

  std::vector<std::string> heard;
  auto center = appkit::Workspace::shared()->notificationCenter();
  auto token = center->addObserver(std::nullopt, nullptr, nullptr, [&](const foundation::Notification& note) {
    EXPECT_TRUE(dispatch::isMainThread());
    heard.push_back(note.name);
  });

  auto emit = [&](sd_bus* sender, int sleeping) {
    ASSERT_GE(sd_bus_emit_signal(sender, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                                 "b", sleeping),
              0);
    sd_bus_flush(sender);
  };
  auto open = [&] {
    sd_bus* peer = nullptr;
    EXPECT_GE(sd_bus_new(&peer), 0);
    sd_bus_set_address(peer, bus.address.c_str());
    sd_bus_set_bus_client(peer, 1);
    EXPECT_GE(sd_bus_start(peer), 0);
    return peer;
  };
  sd_bus* impostor = open();
  sd_bus* manager = open();
  ASSERT_GE(sd_bus_request_name(manager, "org.freedesktop.login1", 0), 0);

  emit(impostor, 1);
  emit(manager, 1);
  emit(manager, 0);
  testsupport::pumpUntil([&] { return heard.size() >= 2; });
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{appkit::Workspace::willSleepNotification,
                                             appkit::Workspace::didWakeNotification}));
  center->removeObserver(token);
  sd_bus_flush_close_unref(impostor);
  sd_bus_flush_close_unref(manager);
}

}  // namespace
