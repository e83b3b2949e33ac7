#include "ToolKit/ContentMonitor.h"

#include <dirent.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <unordered_set>
#include <utility>

#include "Platform/Foundation/Diagnostics.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/JSON.h"

namespace toolkit {

// ----- Flags and events

std::string EventFlags::description() const {
  static const std::pair<EventFlags, const char*> kNames[] = {
      {isDirectory, "isDir"},
      {isFile, "isFile"},
      {isSymlink, "isSymlink"},
      {created, "created"},
      {modified, "modified"},
      {removed, "removed"},
      {renamed, "renamed"},
      {changeOwner, "changeOwner"},
      {finderInfoModified, "finderInfoModified"},
      {inodeMetaModified, "inodeMetaModified"},
      {xattrsModified, "xattrsModified"},
  };
  std::string text;
  for (const auto& [flag, name] : kNames) {
    if (!contains(flag)) continue;
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

void to_json(nlohmann::json& json, const EventFlags& flags) { json = flags.rawValue; }

void from_json(const nlohmann::json& json, EventFlags& flags) {
  flags.rawValue = foundation::json::get<std::int64_t>(json);
}

std::string ContentChangeEvent::description() const {
  return eventPath + " (" + std::to_string(eventId) + ") changed: " + change.description();
}

// ----- The stream: one inotify instance with its watches and the thread that waits for its events

namespace {

constexpr std::uint32_t kTreeMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;
// A watched path itself may be removed or moved; below it those show up in the parent's events.
constexpr std::uint32_t kRootMask = kTreeMask | IN_DELETE_SELF | IN_MOVE_SELF;

bool isDirectoryPath(const std::string& path, bool follow) {
  struct stat info {};
  int result = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return result == 0 && S_ISDIR(info.st_mode);
}

EventFlags kindOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EventFlags::isDirectory;
    if (S_ISLNK(info.st_mode)) return EventFlags::isSymlink;
  }
  return EventFlags::isFile;  // also for an entry already gone: the event said it was no folder
}

std::string strippedPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool hasPrefixFolder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

class ContentMonitor::Stream : public std::enable_shared_from_this<ContentMonitor::Stream> {
 public:
  // Opens the instance and watches every tree; null, with nothing left open, when the system refuses.
  static std::shared_ptr<Stream> open(const std::vector<std::string>& paths) {
    std::shared_ptr<Stream> stream(new Stream());
    stream->inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stream->control_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    stream->epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (stream->inotify_ < 0 || stream->control_ < 0 || stream->epoll_ < 0) return nullptr;
    epoll_event control{};
    control.events = EPOLLIN;
    control.data.fd = stream->control_;
    if (::epoll_ctl(stream->epoll_, EPOLL_CTL_ADD, stream->control_, &control) != 0) return nullptr;
    for (const std::string& path : paths) {
      std::string root = strippedPath(path);
      if (!stream->watchTree(root, true, nullptr)) return nullptr;
      stream->roots_.push_back(root);
    }
    return stream;
  }

  ~Stream() {
    if (inotify_ >= 0) ::close(inotify_);
    if (control_ >= 0) ::close(control_);
    if (epoll_ >= 0) ::close(epoll_);
  }

  // Starts the waiting thread; batches go to `monitor` on `queue` after `latency` seconds.
  void begin(const std::shared_ptr<ContentMonitor>& monitor, std::shared_ptr<dispatch::DispatchQueue> queue) {
    monitor_ = monitor;
    queue_ = std::move(queue);
    latency_ = monitor->latency_;
    timeSource_ = monitor->timeSource_;
    // Without a window, a batch is read and delivered by the waiting thread itself, running as the queue
    // (`sync`), which spares a hop to another thread for each change. Not on the main queue: its blocks run
    // only on the main thread.
    inline_ = latency_ <= 0 && queue_ != dispatch::DispatchQueue::main();
    // The thread keeps the stream, and so its descriptors, until it has ended.
    reader_ = std::thread([self = shared_from_this()] { self->waitForEvents(); });
  }

  // Ends the thread; a batch already scheduled then finds nothing to do. On the delivery queue the thread
  // may be waiting for that queue to deliver inline, and on the thread itself it cannot be waited for:
  // there it is left to end on its own, which it does before delivering anything more.
  void invalidate() {
    stopping_.store(true, std::memory_order_release);
    wake();
    if (!reader_.joinable()) return;
    if (reader_.get_id() == std::this_thread::get_id() || (inline_ && queue_->isCurrent())) {
      reader_.detach();
    } else {
      reader_.join();
    }
  }

 private:
  struct Watch {
    std::string path;
    bool isRoot = false;
    bool isFolder = true;
  };

  // What a walk of a tree found besides the watches it added.
  struct Walk {
    bool listEntries = false;  // put every entry below the top in `entries`
    std::vector<std::string> entries;
    std::vector<std::string> unwatched;  // folders whose watch could not be added
    std::unordered_set<int> watched;     // every watch the walk added or found in place
  };

  Stream() = default;

  void wake() {
    std::uint64_t one = 1;
    if (control_ >= 0) (void)!::write(control_, &one, sizeof one);
  }

  // The thread: waits for the first event of a window, then either delivers at once (see `begin`) or
  // schedules the window's batch and waits until that batch has been read before looking at the instance
  // again. It waits on an epoll set, which keeps its registrations from one wait to the next; the
  // instance is in it only while no batch is scheduled.
  void waitForEvents() {
    bool listening = false;  // the instance is in the set
    for (;;) {
      bool pending = pending_.load(std::memory_order_acquire);
      if (pending == listening) {
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.fd = inotify_;
        if (::epoll_ctl(epoll_, pending ? EPOLL_CTL_DEL : EPOLL_CTL_ADD, inotify_, &interest) != 0) return;
        listening = !pending;
      }
      epoll_event ready[2];
      int count = ::epoll_wait(epoll_, ready, 2, -1);
      if (count < 0) {
        if (errno == EINTR) continue;
        return;
      }
      bool changes = false;
      for (int index = 0; index < count; ++index) {
        if (ready[index].data.fd == inotify_) {
          changes = true;
          continue;
        }
        std::uint64_t wakes = 0;
        (void)!::read(control_, &wakes, sizeof wakes);
        if (stopping_.load(std::memory_order_acquire)) return;
      }
      if (pending || !changes) continue;
      if (inline_) {
        queue_->sync([this] { readAndDeliver(); });
        continue;
      }
      pending_.store(true, std::memory_order_release);
      std::weak_ptr<Stream> weak = weak_from_this();
      timeSource_->asyncAfter(queue_, latency_, [weak] {
        if (auto self = weak.lock()) self->flush();
      });
    }
  }

  // On the delivery queue, once the window has passed: delivers the window's batch and lets the thread
  // look at the instance again.
  void flush() {
    readAndDeliver();
    pending_.store(false, std::memory_order_release);
    wake();
  }

  // On the delivery queue: reads every event the instance holds and delivers them as one batch.
  void readAndDeliver() {
    if (stopping_.load(std::memory_order_acquire)) return;
    auto monitor = monitor_.lock();
    std::vector<ContentChangeEvent> batch;
    readEvents(batch, monitor ? &monitor->lastIssuedId_ : nullptr);
    if (monitor && !stopping_.load(std::memory_order_acquire)) monitor->deliver(batch);
  }

  // Adds the watch of one path, or finds the one it has: a folder keeps its watch when it moves, so a
  // watch found in place under another name is moved to the name it has now. Answers the watch, or -1
  // with `errno` set.
  int addWatch(const std::string& path, bool isRoot, bool folder) {
    std::uint32_t mask = isRoot ? kRootMask : (kTreeMask | IN_ONLYDIR | IN_DONT_FOLLOW);
    int wd = ::inotify_add_watch(inotify_, path.c_str(), mask);
    if (wd < 0) return -1;
    auto [found, added] = watches_.try_emplace(wd, Watch{path, isRoot, folder});
    if (!added && found->second.path != path) renameWatches(found->second.path, path);
    return wd;
  }

  // Adds a watch on `path` and, for a folder, on every folder below it. Without `walk` (at the start):
  // answers false when `path` itself cannot be watched, or when the watch limit is reached; folders below
  // that cannot be watched for another reason (gone, not readable) are skipped. With `walk`, every folder
  // that cannot be watched is noted there instead, and the answer is true.
  bool watchTree(const std::string& path, bool isRoot, Walk* walk) {
    bool folder = isDirectoryPath(path, isRoot);
    int wd = addWatch(path, isRoot, folder);
    if (wd < 0) return noteUnwatched(path, walk);
    if (walk) walk->watched.insert(wd);
    if (!folder) return true;
    std::vector<std::string> folders{path};
    while (!folders.empty()) {
      std::string current = std::move(folders.back());
      folders.pop_back();
      DIR* directory = ::opendir(current.c_str());
      if (directory == nullptr) continue;
      // NOLINTNEXTLINE(concurrency-mt-unsafe): the stream is this walk's own
      while (const dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string child = current == "/" ? "/" + name : std::string(current).append("/").append(name);
        if (walk && walk->listEntries) walk->entries.push_back(child);
        bool childFolder = entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && isDirectoryPath(child, false));
        if (!childFolder) continue;
        int childWd = addWatch(child, false, true);
        if (childWd < 0) {
          if (!walk && errno == ENOSPC) {
            ::closedir(directory);
            return false;
          }
          noteUnwatched(child, walk);
          continue;
        }
        if (walk) walk->watched.insert(childWd);
        folders.push_back(child);
      }
      ::closedir(directory);
    }
    return true;
  }

  // A folder whose watch could not be added (`errno` says why). A folder that is gone, or no folder any
  // more, needs nothing: its removal is an event of its own. Any other reason is logged once for the
  // stream, and the folder is reported as needing a rescan.
  bool noteUnwatched(const std::string& path, Walk* walk) {
    int error = errno;
    if (!walk) return false;
    if (error == ENOENT || error == ENOTDIR) return true;
    walk->unwatched.push_back(path);
    if (loggedCauses_.insert(error).second) {
      foundation::reportDiagnostic(foundation::DiagnosticLevel::warning, "content monitor",
                                   "cannot watch " + path + " (" + foundation::systemErrorDescription(error) +
                                       "); such folders are reported as needing a rescan");
    }
    return true;
  }

  bool isWatched(const std::string& path) const {
    for (const auto& [wd, watch] : watches_) {
      if (watch.path == path) return true;
    }
    return false;
  }

  // Moves the watches of `from` and below to `to`, after a folder moved within the trees.
  void renameWatches(const std::string& from, const std::string& to) {
    for (auto& [wd, watch] : watches_) {
      if (watch.path == from) {
        watch.path = to;
      } else if (hasPrefixFolder(watch.path, from)) {
        watch.path = to + watch.path.substr(from.size());
      }
    }
  }

  // Drops the watches of `folder` and below, after it moved out of the trees.
  void forgetWatches(const std::string& folder) {
    for (auto it = watches_.begin(); it != watches_.end();) {
      if (!it->second.isRoot && (it->second.path == folder || hasPrefixFolder(it->second.path, folder))) {
        ::inotify_rm_watch(inotify_, it->first);
        it = watches_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // After the system dropped events: watches every folder of the trees that has none, gives the watches
  // of folders that moved their current names, and drops those of folders no longer in the trees.
  Walk rewalk() {
    Walk walk;
    for (const std::string& root : roots_) watchTree(root, true, &walk);
    for (auto it = watches_.begin(); it != watches_.end();) {
      if (!it->second.isRoot && walk.watched.count(it->first) == 0) {
        ::inotify_rm_watch(inotify_, it->first);
        it = watches_.erase(it);
      } else {
        ++it;
      }
    }
    return walk;
  }

  std::uint64_t nextId(std::atomic<std::uint64_t>* counter) {
    if (counter == nullptr) return 0;
    std::uint64_t id = counter->load(std::memory_order_relaxed);
    if (id != UINT64_MAX) ++id;  // never wraps: identifiers only grow
    counter->store(id, std::memory_order_relaxed);
    return id;
  }

  void readEvents(std::vector<ContentChangeEvent>& batch, std::atomic<std::uint64_t>* counter) {
    alignas(inotify_event) char buffer[64 * 1024];
    std::map<std::uint32_t, std::string> movedAway;  // folders moved from, by cookie, not yet seen arriving
    bool overflowed = false;
    auto add = [&](std::string path, EventFlags flags) {
      batch.push_back(ContentChangeEvent{nextId(counter), std::move(path), flags});
    };
    auto addUnwatched = [&](Walk& walk) {
      for (std::string& folder : walk.unwatched)
        add(std::move(folder), EventFlags::isDirectory | EventFlags::mustScanSubDirs);
    };
    // A folder that has appeared in the trees, under whatever name it had when it was created: it is
    // watched under the name it has now, and what is already in it is reported.
    auto appeared = [&](const std::string& folder) {
      Walk walk;
      walk.listEntries = true;
      watchTree(folder, false, &walk);
      for (std::string& entry : walk.entries) {
        EventFlags kind = kindOf(entry);
        add(std::move(entry), EventFlags::created | kind);
      }
      addUnwatched(walk);
    };
    for (bool more = true; more;) {
      ssize_t length = ::read(inotify_, buffer, sizeof buffer);
      if (length < 0 && errno == EINTR) continue;
      if (length <= 0) break;
      // A read that left room for the longest event took all there was; what comes later wakes the thread
      // again. That spares a read that would find nothing.
      more = static_cast<std::size_t>(length) > sizeof buffer - (sizeof(inotify_event) + NAME_MAX + 1);
      for (char* cursor = buffer; cursor < buffer + length;) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the kernel writes the records there
        const auto* event = reinterpret_cast<const inotify_event*>(cursor);
        cursor += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) {
          for (const std::string& root : roots_) add(root, EventFlags::mustScanSubDirs | EventFlags::kernelDropped);
          overflowed = true;
          continue;
        }
        auto found = watches_.find(event->wd);
        if (found == watches_.end()) continue;
        if (event->mask & IN_IGNORED) {
          watches_.erase(found);
          continue;
        }
        const Watch& watch = found->second;
        std::string name = event->len > 0 ? std::string(event->name) : std::string();
        // A folder's own events below a root repeat what its parent's watch reports.
        if (name.empty() && !watch.isRoot) continue;
        std::string path = name.empty() ? watch.path : (watch.path == "/" ? "/" + name : watch.path + "/" + name);

        EventFlags flags;
        if (event->mask & IN_CREATE) flags |= EventFlags::created;
        if (event->mask & (IN_DELETE | IN_DELETE_SELF)) flags |= EventFlags::removed;
        if (event->mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) flags |= EventFlags::renamed;
        if (event->mask & IN_MODIFY) flags |= EventFlags::modified;
        if (event->mask & IN_ATTRIB) flags |= EventFlags::inodeMetaModified;
        bool folder = (event->mask & IN_ISDIR) != 0;
        if (name.empty()) folder = watch.isFolder;  // the watched path itself, perhaps already gone
        // Only a file's contents are written: a write needs no look at what the entry is.
        flags |= folder ? EventFlags::isDirectory : (event->mask & IN_MODIFY) ? EventFlags::isFile : kindOf(path);
        add(path, flags);

        if (!folder || name.empty()) continue;
        if (event->mask & IN_MOVED_FROM) {
          movedAway[event->cookie] = path;
        } else if (event->mask & IN_MOVED_TO) {
          if (auto from = movedAway.find(event->cookie); from != movedAway.end()) {
            renameWatches(from->second, path);
            movedAway.erase(from);
          }
          // Moved in from outside, or moved before its creation was read (so never watched).
          if (!isWatched(path)) appeared(path);
        } else if (event->mask & IN_CREATE) {
          appeared(path);
        }
      }
    }
    for (const auto& [cookie, folder] : movedAway) forgetWatches(folder);
    if (overflowed) {
      Walk walk = rewalk();
      addUnwatched(walk);
    }
  }

  int inotify_ = -1;
  int control_ = -1;
  int epoll_ = -1;  // the thread waits on it, for `control_` and (see `waitForEvents`) `inotify_`
  // The watches and the causes logged: used by one batch at a time, on the delivery queue.
  std::map<int, Watch> watches_;
  std::set<int> loggedCauses_;
  std::vector<std::string> roots_;
  std::weak_ptr<ContentMonitor> monitor_;
  std::shared_ptr<dispatch::DispatchQueue> queue_;
  double latency_ = 0;
  bool inline_ = false;
  std::shared_ptr<TimeSource> timeSource_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> pending_{false};  // a batch is scheduled and has not been read yet
  std::thread reader_;
};

// ----- The monitor

std::shared_ptr<ContentMonitor> ContentMonitor::create(std::vector<std::string> pathsToWatch, std::uint64_t sinceWhen,
                                                       double latency, Callback callback,
                                                       std::shared_ptr<TimeSource> timeSource) {
  if (!timeSource) foundation::fatalError("ContentMonitor: no time source");
  return std::shared_ptr<ContentMonitor>(
      new ContentMonitor(std::move(pathsToWatch), sinceWhen, latency, std::move(callback), std::move(timeSource)));
}

std::shared_ptr<ContentMonitor> ContentMonitor::create(const foundation::URL& url, std::uint64_t sinceWhen,
                                                       double latency, Callback callback,
                                                       std::shared_ptr<TimeSource> timeSource) {
  return create(std::vector<std::string>{url.path()}, sinceWhen, latency, std::move(callback), std::move(timeSource));
}

ContentMonitor::ContentMonitor(std::vector<std::string> pathsToWatch, std::uint64_t sinceWhen, double latency,
                               Callback callback, std::shared_ptr<TimeSource> timeSource)
    : pathsToWatch_(std::move(pathsToWatch)),
      latency_(latency),
      timeSource_(std::move(timeSource)),
      lastEventId_(sinceWhen),
      lastIssuedId_(sinceWhen),
      callback_(std::move(callback)) {}

ContentMonitor::~ContentMonitor() { stop(); }

bool ContentMonitor::start(std::shared_ptr<dispatch::DispatchQueue> queue) {
  if (stream_) return true;
  if (!queue) foundation::fatalError("ContentMonitor: no queue to deliver on");
  auto stream = Stream::open(pathsToWatch_);
  if (!stream) return false;
  // Numbering resumes above what was delivered, also after a restart from `lastEventId`.
  std::uint64_t delivered = lastEventId();
  if (lastIssuedId_.load() < delivered) lastIssuedId_.store(delivered);
  stream->begin(shared_from_this(), std::move(queue));
  stream_ = std::move(stream);
  return true;
}

void ContentMonitor::stop() {
  if (!stream_) return;
  stream_->invalidate();
  stream_.reset();
}

ContentMonitor::Callback ContentMonitor::callback() const {
  std::lock_guard<std::mutex> guard(callbackMutex_);
  return callback_;
}

void ContentMonitor::setCallback(Callback callback) {
  std::lock_guard<std::mutex> guard(callbackMutex_);
  callback_ = std::move(callback);
}

void ContentMonitor::deliver(const std::vector<ContentChangeEvent>& batch) {
  if (batch.empty()) return;
  Callback handler = callback();
  if (!handler) return;
  for (const ContentChangeEvent& event : batch) handler(event);
  lastEventId_.store(batch.back().eventId, std::memory_order_release);
}

}  // namespace toolkit
