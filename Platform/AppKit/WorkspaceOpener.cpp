#include "Platform/AppKit/WorkspaceOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace appkit {

namespace {

struct OpenerState {
  std::mutex mutex;
  std::shared_ptr<WorkspaceOpener> installed;
};
OpenerState& state() {
  static auto* instance = new OpenerState();
  return *instance;
}

}  // namespace

std::shared_ptr<WorkspaceOpener> WorkspaceOpener::current() {
  std::lock_guard lock(state().mutex);
  if (!state().installed) state().installed = std::make_shared<XdgOpenOpener>();
  return state().installed;
}

void WorkspaceOpener::setCurrent(std::shared_ptr<WorkspaceOpener> opener) {
  std::lock_guard lock(state().mutex);
  state().installed = std::move(opener);
}

XdgOpenOpener::XdgOpenOpener(std::string program, std::function<void(int)> onExit)
    : program_(std::move(program)), onExit_(std::move(onExit)) {}

bool XdgOpenOpener::open(const foundation::URL& url) {
  if (!url.scheme()) return false;
  std::string argument = url.absoluteString();
  std::string program = program_;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  int result = program_.find('/') == std::string::npos
                   ? posix_spawnp(&child, program_.c_str(), nullptr, nullptr, argv, environ)
                   : posix_spawn(&child, program_.c_str(), nullptr, nullptr, argv, environ);
  if (result != 0) return false;
  std::thread([child, onExit = onExit_] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (onExit) onExit(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }).detach();
  return true;
}

bool RecordingWorkspaceOpener::open(const foundation::URL& url) {
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  return answer_;
}

std::vector<foundation::URL> RecordingWorkspaceOpener::openedURLs() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace appkit
