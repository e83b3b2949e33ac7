#include "Platform/AppKit/WorkspaceOpener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "Tests/Support/TempFolder.h"

namespace {

using appkit::RecordingWorkspaceOpener;
using appkit::WorkspaceOpener;
using appkit::XdgOpenOpener;

class WorkspaceOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stands in for the desktop's opener: writes how many arguments it got and the first one.
    script_ = folder_.script("fake-open",
                             "printf '%s\\n%s\\n' \"$#\" \"$1\" > '" + folder_.path() + "/arguments'\nexit 3");
  }

  // Waits for the child's exit status, with a generous deadline.
  std::optional<int> waitForExit() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return exitStatus_.has_value(); }))
      return std::nullopt;
    return exitStatus_;
  }
  XdgOpenOpener opener() {
    return XdgOpenOpener(script_, [this](int status) {
      std::lock_guard lock(mutex_);
      exitStatus_ = status;
      changed_.notify_all();
    });
  }

  testsupport::TempFolder folder_{"opener"};
  std::string script_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> exitStatus_;
};

TEST_F(WorkspaceOpenerTest, PassesTheURLAsOneArgumentThatNoShellInterprets) {
  const std::string text = "https://h.invalid/a;touch%20pwned&b=$(touch%20pwned)'x'";
  auto url = foundation::URL::string(text);
  ASSERT_TRUE(url);
  auto opener = this->opener();
  ASSERT_TRUE(opener.open(*url));
  EXPECT_EQ(waitForExit(), 3);
  std::ifstream arguments(folder_ / "arguments");
  std::stringstream received;
  received << arguments.rdbuf();
  EXPECT_EQ(received.str(), "1\n" + text + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "pwned"));
}

TEST_F(WorkspaceOpenerTest, RefusesURLsWithoutASchemeAndMissingPrograms) {
  auto opener = this->opener();
  EXPECT_FALSE(opener.open(*foundation::URL::string("-n/relative")));
  EXPECT_FALSE(XdgOpenOpener(folder_ / "no-such-program").open(*foundation::URL::string("https://h.invalid")));
}

TEST_F(WorkspaceOpenerTest, TestsInstallARecordingOpener) {
  auto recording = std::make_shared<RecordingWorkspaceOpener>();
  WorkspaceOpener::setCurrent(recording);
  EXPECT_EQ(WorkspaceOpener::current(), recording);
  EXPECT_TRUE(WorkspaceOpener::current()->open(*foundation::URL::string("zlvpn://open")));
  EXPECT_EQ(recording->openedURLs().size(), 1u);
  WorkspaceOpener::setCurrent(nullptr);
  EXPECT_TRUE(std::dynamic_pointer_cast<XdgOpenOpener>(WorkspaceOpener::current()));
}

}  // namespace
