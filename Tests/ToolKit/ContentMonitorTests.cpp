#include "ToolKit/ContentMonitor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/JSON.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/ToolKit/ManualTimeSource.h"
#include "Tests/ToolKit/TempFolder.h"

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

}  // namespace
