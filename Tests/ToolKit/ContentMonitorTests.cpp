#include "ToolKit/ContentMonitor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/JSON.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/ManualTimeSource.h"
#include "Tests/Support/TempFolder.h"

extern char** environ;

namespace {

using toolkit::ContentChangeEvent;
using toolkit::ContentMonitor;
using toolkit::EventFlags;

TEST(EventFlagsTest, DescriptionNamesTheKnownFlagsInTableOrder) {
  const std::pair<EventFlags, const char*> cases[] = {
      {EventFlags::created | EventFlags::isDirectory, "isDir, created"},
      {EventFlags{1}, ""},
      {EventFlags{}, ""},
      {EventFlags::all | EventFlags{1},
       "isDir, isFile, isSymlink, created, modified, removed, renamed, changeOwner, finderInfoModified, "
       "inodeMetaModified, xattrsModified"},
  };
  for (const auto& [flags, text] : cases) EXPECT_EQ(flags.description(), text) << flags.rawValue;
  EXPECT_EQ(EventFlags::event(0xFFFFFFFFu).rawValue, 0xFFFFFFFF);  // every bit kept
}

TEST(EventFlagsTest, EncodesAsItsIntegerRawValue) {
  nlohmann::json json = EventFlags::isFile | EventFlags::created;
  EXPECT_EQ(json, 0x10100);
  EXPECT_EQ(json.get<EventFlags>(), EventFlags::isFile | EventFlags::created);
  EXPECT_ANY_THROW((void)nlohmann::json("256").get<EventFlags>());
  EXPECT_ANY_THROW((void)nlohmann::json(1.5).get<EventFlags>());
}

TEST(ContentChangeEventTest, DescriptionAndFilename) {
  ContentChangeEvent event{42, "/tmp/a.txt", EventFlags::isFile | EventFlags::created};
  EXPECT_EQ(event.description(), "/tmp/a.txt (42) changed: isFile, created");
  EXPECT_EQ((ContentChangeEvent{1, "/tmp/docs/report.pdf", {}}).filename(), "report.pdf");
}

// A real folder tree; the latency window is counted by a clock the test moves.
class ContentMonitorTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kSince = 1000;

  std::shared_ptr<ContentMonitor> makeMonitor(std::vector<std::string> paths, bool withCallback = true) {
    ContentMonitor::Callback callback;
    if (withCallback) {
      callback = [this](const ContentChangeEvent& event) {
        std::lock_guard<std::mutex> guard(mutex);
        events.push_back(event);
      };
    }
    return ContentMonitor::create(std::move(paths), kSince, 2.0, callback, clock);
  }

  // Waits until the monitor has seen the first change of a window, then lets the window pass.
  void endWindow() {
    testsupport::pumpUntil([&] { return clock->pendingCount() == 1; });
    clock->advance(2.0);
    dispatch::MainLoop::runUntilIdle();
  }

  std::vector<ContentChangeEvent> received() {
    std::lock_guard<std::mutex> guard(mutex);
    return events;
  }
  // The flags of the events for `path`, in order.
  std::vector<EventFlags> flagsOf(const std::string& path) {
    std::vector<EventFlags> flags;
    for (const auto& event : received()) {
      if (event.eventPath == path) flags.push_back(event.change);
    }
    return flags;
  }

  testsupport::TempFolder folder;
  std::shared_ptr<testsupport::ManualTimeSource> clock = std::make_shared<testsupport::ManualTimeSource>();
  std::mutex mutex;
  std::vector<ContentChangeEvent> events;
};

TEST_F(ContentMonitorTest, ReportsTheChangesOfOneWindowAsOneBatch) {
  auto monitor = makeMonitor({folder.path()});
  ASSERT_TRUE(monitor->start(dispatch::DispatchQueue::main()));
  std::string a = folder / "a.txt", b = folder / "b.txt", sub = folder / "sub";
  folder.write("a.txt", "hello");
  ASSERT_EQ(std::rename(a.c_str(), b.c_str()), 0);
  ASSERT_EQ(::unlink(b.c_str()), 0);
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  folder.write("sub/c.txt", "inside");

  testsupport::pumpUntil([&] { return clock->pendingCount() == 1; });
  dispatch::MainLoop::runUntilIdle();
  EXPECT_TRUE(received().empty());  // nothing before the window has passed
  clock->advance(2.0);
  testsupport::pumpUntil([&] { return !flagsOf(sub + "/c.txt").empty(); });

  const EventFlags file = EventFlags::isFile;
  EXPECT_EQ(flagsOf(a), (std::vector<EventFlags>{file | EventFlags::created, file | EventFlags::modified,
                                                 file | EventFlags::renamed}));
  EXPECT_EQ(flagsOf(b), (std::vector<EventFlags>{file | EventFlags::renamed, file | EventFlags::removed}));
  EXPECT_EQ(flagsOf(sub), (std::vector<EventFlags>{EventFlags::isDirectory | EventFlags::created}));
  EXPECT_TRUE(flagsOf(sub + "/c.txt").front().contains(file | EventFlags::created));

  auto batch = received();
  std::uint64_t previous = kSince;
  for (const auto& event : batch) {
    EXPECT_GT(event.eventId, previous) << event.description();
    previous = event.eventId;
  }
  EXPECT_EQ(monitor->lastEventId(), batch.back().eventId);

  // The new folder is watched: a later write inside it is a change of its own.
  folder.write("sub/c.txt", "again");
  ::chmod((sub + "/c.txt").c_str(), 0600);
  endWindow();
  testsupport::pumpUntil([&] { return flagsOf(sub + "/c.txt").size() >= 3; });
  auto later = flagsOf(sub + "/c.txt");
  EXPECT_TRUE(later.back().contains(file | EventFlags::inodeMetaModified));
  EXPECT_GT(monitor->lastEventId(), batch.back().eventId);
}

// Folders moved within the tree keep their watch under the new name; the watched path itself may go.
TEST_F(ContentMonitorTest, FollowsMovedFoldersAndTheRemovalOfTheWatchedPath) {
  std::string root = folder / "root";
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/old").c_str(), 0755), 0);
  auto monitor = makeMonitor({root});
  ASSERT_TRUE(monitor->start(dispatch::DispatchQueue::main()));
  ASSERT_EQ(std::rename((root + "/old").c_str(), (root + "/new").c_str()), 0);
  endWindow();
  folder.write("root/new/x", "1");
  endWindow();
  testsupport::pumpUntil([&] { return !flagsOf(root + "/new/x").empty(); });
  EXPECT_EQ(flagsOf(root + "/old"), (std::vector<EventFlags>{EventFlags::isDirectory | EventFlags::renamed}));

  std::filesystem::remove_all(root);
  endWindow();
  testsupport::pumpUntil([&] { return !flagsOf(root).empty(); });
  EXPECT_EQ(flagsOf(root).back(), EventFlags::isDirectory | EventFlags::removed);
}

TEST_F(ContentMonitorTest, StartStopAndRefusals) {
  auto monitor = makeMonitor({folder.path()});
  monitor->stop();  // never started: nothing
  EXPECT_FALSE(monitor->started());
  ASSERT_TRUE(monitor->start(dispatch::DispatchQueue::main()));
  EXPECT_TRUE(monitor->start(dispatch::DispatchQueue::main()));
  EXPECT_TRUE(monitor->started());
  monitor->stop();
  EXPECT_FALSE(monitor->started());
  folder.write("unseen", "x");
  clock->advance(10);
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(clock->pendingCount(), 0u);
  EXPECT_TRUE(received().empty());

  // A path that does not exist, also next to one that does: not started.
  auto missing = makeMonitor({folder.path(), folder / "missing"});
  EXPECT_FALSE(missing->start(dispatch::DispatchQueue::main()));
  EXPECT_FALSE(missing->started());
}

// Without a callback nothing is delivered and `lastEventId` stays; numbering goes on across restarts.
TEST_F(ContentMonitorTest, NoCallbackKeepsLastEventIdAndRestartResumesAboveIt) {
  auto monitor = makeMonitor({folder.path()}, false);
  ASSERT_TRUE(monitor->start(dispatch::DispatchQueue::main()));
  folder.write("one", "1");
  endWindow();
  EXPECT_EQ(monitor->lastEventId(), kSince);

  monitor->setCallback([this](const ContentChangeEvent& event) {
    std::lock_guard<std::mutex> guard(mutex);
    events.push_back(event);
  });
  folder.write("two", "2");
  endWindow();
  testsupport::pumpUntil([&] { return !received().empty(); });
  std::uint64_t afterFirst = monitor->lastEventId();
  EXPECT_GT(afterFirst, kSince);

  monitor->stop();
  ASSERT_TRUE(monitor->start(dispatch::DispatchQueue::main()));
  folder.write("three", "3");
  endWindow();
  testsupport::pumpUntil([&] { return !flagsOf(folder / "three").empty(); });
  EXPECT_GT(received().back().eventId, afterFirst);
}

TEST_F(ContentMonitorTest, RealClockWithoutLatencyDeliversOnTheQueue) {
  auto queue = dispatch::DispatchQueue::create("monitor");
  std::atomic<bool> onQueue{false};
  std::atomic<int> seen{0};
  auto monitor = ContentMonitor::create(foundation::URL::fileURLWithPath(folder.path()), 0, 0,
                                        [&](const ContentChangeEvent&) {
                                          onQueue = queue->isCurrent();
                                          ++seen;
                                        });
  ASSERT_TRUE(monitor->start(queue));
  folder.write("now", "1");
  testsupport::pumpUntil([&] { return seen.load() > 0; });
  EXPECT_TRUE(onQueue.load());
  queue->sync([&] { monitor->stop(); });
}

// The usual way to publish a folder: fill it under a temporary name, then rename it into place. The
// folder's creation is read only after it has moved; it is watched under its new name all the same, and
// the files already in it are reported. Once within a window of the manual clock, once at latency 0 with
// the delivery queue busy while it happens (so that the events are read together).
TEST_F(ContentMonitorTest, FolderMadeAndRenamedBeforeItsEventsAreReadIsWatchedUnderItsNewName) {
  auto makeAndRename = [&](const std::string& name) {
    std::string staging = folder / (name + ".staging"), published = folder / name;
    ASSERT_EQ(::mkdir(staging.c_str(), 0755), 0);
    folder.write(name + ".staging/a", "1");
    ASSERT_EQ(std::rename(staging.c_str(), published.c_str()), 0);
  };

  auto monitor = makeMonitor({folder.path()});
  ASSERT_TRUE(monitor->start(dispatch::DispatchQueue::main()));
  makeAndRename("windowed");
  endWindow();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !flagsOf(folder / "windowed/a").empty(); }));
  EXPECT_EQ(flagsOf(folder / "windowed/a").front(), EventFlags::isFile | EventFlags::created);
  folder.write("windowed/x", "2");
  endWindow();
  EXPECT_TRUE(testsupport::pumpUntil([&] { return !flagsOf(folder / "windowed/x").empty(); }));
  monitor->stop();

  auto queue = dispatch::DispatchQueue::create("monitor");
  auto immediate = ContentMonitor::create({folder.path()}, 0, 0, [this](const ContentChangeEvent& event) {
    std::lock_guard<std::mutex> guard(mutex);
    events.push_back(event);
  });
  ASSERT_TRUE(immediate->start(queue));
  queue->sync([&] { makeAndRename("immediate"); });
  folder.write("immediate/x", "2");
  EXPECT_TRUE(testsupport::pumpUntil([&] { return !flagsOf(folder / "immediate/x").empty(); }));
  EXPECT_FALSE(flagsOf(folder / "immediate/a").empty());
  queue->sync([&] { immediate->stop(); });
}

// Far more changes in one window than the system's event queue holds: the overflow is reported with the
// bits that ask for a rescan, and the folders made while events were being dropped are watched too.
TEST_F(ContentMonitorTest, AfterAnOverflowTheTreesAreWalkedAgain) {
  long queueSize = 16384;
  if (std::FILE* limit = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(limit, "%ld", &queueSize) != 1) queueSize = 16384;
    std::fclose(limit);
  }
  if (queueSize > 200'000) GTEST_SKIP() << "the system's event queue holds " << queueSize << " events";

  std::string flood = folder / "flood", during = folder / "during";
  ASSERT_EQ(::mkdir(flood.c_str(), 0755), 0);
  auto monitor = makeMonitor({folder.path()});
  ASSERT_TRUE(monitor->start(dispatch::DispatchQueue::main()));
  for (long i = 0; i < queueSize + 2000; ++i) {
    int file = ::open((flood + "/" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
  }
  ASSERT_EQ(::mkdir(during.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((during + "/deeper").c_str(), 0755), 0);
  endWindow();
  const EventFlags rescan = EventFlags::mustScanSubDirs | EventFlags::kernelDropped;
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    auto flags = flagsOf(folder.path());
    return !flags.empty() && flags.back() == rescan;
  }));
  EXPECT_EQ(rescan.description(), "");

  folder.write("during/deeper/f", "1");
  ASSERT_EQ(::mkdir((folder / "after").c_str(), 0755), 0);
  folder.write("after/g", "2");
  endWindow();
  EXPECT_TRUE(testsupport::pumpUntil(
      [&] { return !flagsOf(during + "/deeper/f").empty() && !flagsOf(folder / "after/g").empty(); }));
}

// The watch limit is per user namespace: inside one of our own it can be lowered without privileges. The
// part that needs the limit runs in a child process started in such a namespace (the test below, which
// does nothing elsewhere).
constexpr const char* kInsideNamespace = "MOSAICORE_TEST_INSIDE_USER_NAMESPACE";
constexpr int kCannotLowerLimit = 77;

int runAndWait(std::vector<std::string> arguments, bool insideNamespace) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  if (insideNamespace) variables.push_back(std::string(kInsideNamespace) + "=1");
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ContentMonitorWatchLimitTest, FoldersBeyondTheWatchLimitAreReportedForARescan) {
  const std::string unshare = "/usr/bin/unshare";
  if (::access(unshare.c_str(), X_OK) != 0 || runAndWait({unshare, "-Ur", "/bin/true"}, false) != 0) {
    GTEST_SKIP() << "this machine does not let an unprivileged process make a user namespace";
  }
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  int status = runAndWait({unshare, "-Ur", "/bin/sh", "-c",
                           "echo 40 > /proc/sys/user/max_inotify_watches || exit " + std::to_string(kCannotLowerLimit) +
                               "; exec \"$0\" \"$@\"",
                           self, "--gtest_filter=ContentMonitorTest.WatchLimitInsideUserNamespace"},
                          true);
  if (status == kCannotLowerLimit) GTEST_SKIP() << "the watch limit cannot be lowered in a user namespace here";
  EXPECT_EQ(status, 0) << "the part inside the namespace failed (see its output above)";
}

TEST_F(ContentMonitorTest, WatchLimitInsideUserNamespace) {
  if (std::getenv(kInsideNamespace) == nullptr) {
    GTEST_SKIP() << "runs only as part of FoldersBeyondTheWatchLimitAreReportedForARescan";
  }
  auto monitor = makeMonitor({folder.path()});
  ASSERT_TRUE(monitor->start(dispatch::DispatchQueue::main()));
  constexpr int kFolders = 100;
  testing::internal::CaptureStderr();
  for (int i = 0; i < kFolders; ++i) {
    ASSERT_EQ(::mkdir((folder / std::to_string(i)).c_str(), 0755), 0);
    folder.write(std::to_string(i) + "/a", "1");
  }
  endWindow();
  testsupport::pumpUntil([&] { return !flagsOf(folder / "99").empty(); });

  // The limit is reached: a monitor of a tree it cannot watch at all still refuses to start.
  testsupport::TempFolder other;
  EXPECT_FALSE(makeMonitor({other.path()})->start(dispatch::DispatchQueue::main()));

  for (int i = 0; i < kFolders; ++i) folder.write(std::to_string(i) + "/b", "2");
  endWindow();
  // Each folder's later file is reported, or the folder itself was reported for a rescan.
  auto accounted = [&](int i) {
    std::string path = folder / std::to_string(i);
    for (EventFlags flags : flagsOf(path)) {
      if (flags.contains(EventFlags::mustScanSubDirs)) return true;
    }
    return !flagsOf(path + "/b").empty();
  };
  testsupport::pumpUntil([&] {
    for (int i = 0; i < kFolders; ++i) {
      if (!accounted(i)) return false;
    }
    return true;
  });
  std::string log = testing::internal::GetCapturedStderr();
  int missed = 0;
  for (int i = 0; i < kFolders; ++i) missed += accounted(i) ? 0 : 1;
  EXPECT_EQ(missed, 0);
  // The reason is logged once, not once a folder.
  std::size_t lines = 0;
  for (std::size_t at = log.find("cannot watch"); at != std::string::npos; at = log.find("cannot watch", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << log;
}

}  // namespace
