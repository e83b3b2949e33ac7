#pragma once

// How the workspace opens a URL in the application the user's desktop chooses for it. On Linux the
// default starts `xdg-open` with the URL as its one argument; tests install a recording opener instead.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"

namespace appkit {

// Opens URLs for the workspace. Adopters are usable from any thread.
class WorkspaceOpener : public virtual foundation::Object {
 public:
  // Asks the desktop to open `url`; answers whether the request could be made (not whether an
  // application then showed it).
  virtual bool open(const foundation::URL& url) = 0;

  // The opener the workspace uses: the one installed with `setCurrent`, else the `xdg-open` opener.
  static std::shared_ptr<WorkspaceOpener> current();
  // Installs the opener of the process; null restores the default.
  static void setCurrent(std::shared_ptr<WorkspaceOpener> opener);
};

// Starts a program (by default "xdg-open", found on `PATH`) with the URL's text as its only argument:
// an argument vector, never a shell, so nothing in the URL is interpreted. A URL without a scheme is
// refused, so that the argument can never read as an option. The child is reaped on a thread of its
// own. Usable from any thread.
class XdgOpenOpener : public WorkspaceOpener {
 public:
  // `program` is a name looked up on `PATH` or a path; `onExit`, when given, receives the child's exit
  // status (-1 when it did not exit normally) on the reaping thread.
  explicit XdgOpenOpener(std::string program = "xdg-open", std::function<void(int exitStatus)> onExit = nullptr);
  bool open(const foundation::URL& url) override;

 private:
  std::string program_;
  std::function<void(int)> onExit_;
};

// Records the URLs it is asked to open and answers a chosen result, for tests. Usable from any thread.
class RecordingWorkspaceOpener : public WorkspaceOpener {
 public:
  explicit RecordingWorkspaceOpener(bool answer = true) : answer_(answer) {}
  bool open(const foundation::URL& url) override;
  std::vector<foundation::URL> openedURLs() const;

 private:
  mutable std::mutex mutex_;
  bool answer_;
  std::vector<foundation::URL> opened_;
};

}  // namespace appkit
