#include "Platform/Foundation/Process.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <string>
#include <thread>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Tests/Support/TempFolder.h"

namespace {

using foundation::Pipe;
using foundation::Process;

std::string text(const foundation::Data& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ProcessTest, LaunchFailuresThrowAndLeaveNothingRunning) {
  Process missing;
  missing.executablePath = "/nonexistent/program";
  try {
    missing.launch();
    FAIL() << "launched";
  } catch (const foundation::NSError& error) {
    EXPECT_EQ(error.domain, foundation::NSPOSIXErrorDomain);
    EXPECT_EQ(error.code, ENOENT);
  }
  EXPECT_FALSE(missing.isRunning());

  Process twice;
  twice.executablePath = "/bin/true";
  twice.launch();
  EXPECT_THROW(twice.launch(), foundation::NSError);
  twice.waitUntilExit();
  EXPECT_EQ(twice.terminationStatus(), 0);
}

// Once reaped, the process's number may belong to someone else: terminating does nothing then.
TEST(ProcessTest, TerminateReachesOnlyTheRunningChild) {
  Process sleeper;
  sleeper.executablePath = "/bin/sleep";
  sleeper.arguments = {"60"};
  sleeper.launch();
  EXPECT_TRUE(sleeper.isRunning());
  sleeper.terminate();
  sleeper.waitUntilExit();
  EXPECT_FALSE(sleeper.isRunning());
  EXPECT_EQ(sleeper.terminationReason(), Process::TerminationReason::uncaughtSignal);
  EXPECT_EQ(sleeper.terminationStatus(), SIGTERM);
  sleeper.terminate();  // reaped: no signal goes anywhere
}

// A launching thread that blocks the terminate signal does not hand that mask to the program.
TEST(ProcessTest, ProgramStartsWithNoSignalBlocked) {
  Process sleeper;
  sleeper.executablePath = "/bin/sleep";
  sleeper.arguments = {"60"};
  std::thread launcher([&] {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    sleeper.launch();
  });
  launcher.join();
  sleeper.terminate();
  sleeper.waitUntilExit();
  EXPECT_EQ(sleeper.terminationStatus(), SIGTERM);
}

// The wait ends with the program, not with a background child that still holds the pipe.
TEST(ProcessTest, ReadingOutputEndsWithTheProgram) {
  testsupport::TempFolder folder;
  Process shell;
  shell.executablePath = folder.script("detach", "sleep 60 & echo $!");
  shell.standardOutput = Pipe::create();
  shell.launch();
  std::string output = text(shell.waitUntilExitReadingOutput());
  EXPECT_EQ(shell.terminationStatus(), 0);
  ASSERT_FALSE(output.empty());
  ::kill(std::stoi(output), SIGKILL);  // the background child is the test's to clean up
}

}  // namespace
