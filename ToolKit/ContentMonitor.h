#pragma once

// Watching folder trees for changes: every change of a file or folder under the watched paths reaches a
// callback as a `ContentChangeEvent`, the changes of one latency window together as one batch.
//
//   auto monitor = ContentMonitor::create({downloads}, 0, 0.5, [](const ContentChangeEvent& event) { ... });
//   monitor->start(DispatchQueue::main());
//
// On Linux the changes come from inotify, with a watch on every folder of each tree (new folders are
// watched as they appear). There is no event history: past changes are never replayed, whatever
// `sinceWhen` says. Event identifiers are the monitor's own increasing numbers, starting above
// `sinceWhen` (or above the last one it handed out), so `lastEventId` only grows and a later monitor
// created with it keeps counting upwards.
//
// How the system's events become flags: a creation is `created`; a removal `removed`; either end of a
// move, and a watched path that is moved itself, `renamed`; a write `modified`; any change of the
// metadata (permissions, owner, times, links, extended attributes) `inodeMetaModified`. Each event also
// carries `isDirectory`, `isSymlink` or `isFile`. `changeOwner`, `xattrsModified` and `finderInfoModified`
// never occur: the system does not tell those changes apart. A folder that appears in a tree (created, or
// moved in) is watched under the name it has when its event is read, also when it was renamed meanwhile,
// and the entries found in it are reported as created too (they may have appeared before its watch).
//
// Changes that may have been missed are said, never dropped silently. When the system's event queue
// overflows, each watched path is reported once with `mustScanSubDirs | kernelDropped`, and the trees are
// walked again so that the folders made meanwhile are watched from then on. A new folder that cannot be
// watched (the watch limit is reached, a permission is missing) is reported with `isDirectory |
// mustScanSubDirs`, and the reason is written to standard error once for each cause.
//
// At latency 0 on a queue other than the main queue, the thread that waits for the system's events
// delivers them itself, running as the queue (as `sync` does), so that a change reaches the callback
// without a hop to another thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "ToolKit/TimeSource.h"

namespace toolkit {

// The change flags of one event: an option set over a signed integer; every bit is kept, also those
// outside the constants.
struct EventFlags {
  std::int64_t rawValue = 0;

  static const EventFlags isDirectory;
  static const EventFlags isFile;
  static const EventFlags isSymlink;
  static const EventFlags created;
  static const EventFlags modified;
  static const EventFlags removed;
  static const EventFlags renamed;
  static const EventFlags changeOwner;
  static const EventFlags finderInfoModified;
  static const EventFlags inodeMetaModified;
  static const EventFlags xattrsModified;
  // The eleven together.
  static const EventFlags all;

  // Outside the eleven, and so in no description: the bits that tell a client to look again. An event
  // with `mustScanSubDirs` names a folder whose changes may not all have been reported (the system's event
  // queue overflowed, or a new folder could not be watched): read it again, with everything below it.
  // `kernelDropped` adds that the system dropped events, `userDropped` that the monitor did.
  static const EventFlags mustScanSubDirs;
  static const EventFlags userDropped;
  static const EventFlags kernelDropped;

  // The flags word of an event, every bit unchanged.
  static constexpr EventFlags event(std::uint32_t flags) { return EventFlags{static_cast<std::int64_t>(flags)}; }

  constexpr bool contains(EventFlags other) const { return (rawValue & other.rawValue) == other.rawValue; }
  constexpr bool isEmpty() const { return rawValue == 0; }
  friend constexpr EventFlags operator|(EventFlags a, EventFlags b) { return EventFlags{a.rawValue | b.rawValue}; }
  friend constexpr EventFlags operator&(EventFlags a, EventFlags b) { return EventFlags{a.rawValue & b.rawValue}; }
  constexpr EventFlags& operator|=(EventFlags other) {
    rawValue |= other.rawValue;
    return *this;
  }
  friend constexpr bool operator==(EventFlags, EventFlags) = default;

  // The names of the constants it holds, in the order above, joined with ", " ("isDir, created").
  std::string description() const;
};

inline constexpr EventFlags EventFlags::isDirectory{0x20000};
inline constexpr EventFlags EventFlags::isFile{0x10000};
inline constexpr EventFlags EventFlags::isSymlink{0x40000};
inline constexpr EventFlags EventFlags::created{0x100};
inline constexpr EventFlags EventFlags::modified{0x1000};
inline constexpr EventFlags EventFlags::removed{0x200};
inline constexpr EventFlags EventFlags::renamed{0x800};
inline constexpr EventFlags EventFlags::changeOwner{0x4000};
inline constexpr EventFlags EventFlags::finderInfoModified{0x2000};
inline constexpr EventFlags EventFlags::inodeMetaModified{0x400};
inline constexpr EventFlags EventFlags::xattrsModified{0x8000};
inline constexpr EventFlags EventFlags::all{0x7FF00};
inline constexpr EventFlags EventFlags::mustScanSubDirs{0x1};
inline constexpr EventFlags EventFlags::userDropped{0x2};
inline constexpr EventFlags EventFlags::kernelDropped{0x4};

// Encoded as its integer raw value.
void to_json(nlohmann::json& json, const EventFlags& flags);
void from_json(const nlohmann::json& json, EventFlags& flags);

// One change of one file or folder.
struct ContentChangeEvent {
  std::uint64_t eventId = 0;
  std::string eventPath;
  EventFlags change;

  foundation::URL url() const { return foundation::URL::fileURLWithPath(eventPath); }
  std::string filename() const { return url().lastPathComponent(); }
  // "/tmp/a.txt (42) changed: isFile, created".
  std::string description() const;

  friend bool operator==(const ContentChangeEvent&, const ContentChangeEvent&) = default;
};

// Watches folder trees and hands each change to its callback on the queue it was started with. Create,
// start and stop it on one thread (the delivery queue's, so that no batch is being delivered when `stop`
// returns); `lastEventId` and the callback may be read and set from any thread. The watch does not keep
// the monitor alive; releasing the monitor stops it.
class ContentMonitor : public foundation::Object, public std::enable_shared_from_this<ContentMonitor> {
 public:
  using Callback = std::function<void(const ContentChangeEvent&)>;

  // `latency` is the window, in seconds, that gathers the changes following a first one into one batch;
  // `timeSource` counts it (tests pass their own).
  [[nodiscard]] static std::shared_ptr<ContentMonitor> create(
      std::vector<std::string> pathsToWatch, std::uint64_t sinceWhen, double latency, Callback callback,
      std::shared_ptr<TimeSource> timeSource = TimeSource::system());
  [[nodiscard]] static std::shared_ptr<ContentMonitor> create(
      const foundation::URL& url, std::uint64_t sinceWhen, double latency, Callback callback,
      std::shared_ptr<TimeSource> timeSource = TimeSource::system());
  ~ContentMonitor() override;
  ContentMonitor(const ContentMonitor&) = delete;
  ContentMonitor& operator=(const ContentMonitor&) = delete;

  // Starts watching, with batches delivered on `queue`. Answers true when watching (also when it already
  // was: then nothing changes). Answers false, and stays stopped, when the system refuses: a path that
  // does not exist or cannot be watched, no inotify instance, the watch limit reached.
  bool start(std::shared_ptr<dispatch::DispatchQueue> queue);
  // Stops watching; nothing when not started. A stopped monitor can be started again.
  void stop();

  const std::vector<std::string>& pathsToWatch() const { return pathsToWatch_; }
  double latency() const { return latency_; }
  // The identifier of the last event delivered: after a batch, that of its last event.
  std::uint64_t lastEventId() const { return lastEventId_.load(std::memory_order_acquire); }
  bool started() const { return static_cast<bool>(stream_); }
  Callback callback() const;
  void setCallback(Callback callback);

 private:
  class Stream;

  ContentMonitor(std::vector<std::string> pathsToWatch, std::uint64_t sinceWhen, double latency, Callback callback,
                 std::shared_ptr<TimeSource> timeSource);
  // Hands one batch to the callback, then moves `lastEventId` on.
  void deliver(const std::vector<ContentChangeEvent>& batch);

  const std::vector<std::string> pathsToWatch_;
  const double latency_;
  const std::shared_ptr<TimeSource> timeSource_;
  std::atomic<std::uint64_t> lastEventId_;
  std::atomic<std::uint64_t> lastIssuedId_;  // the last identifier handed out, delivered or not
  mutable std::mutex callbackMutex_;
  Callback callback_;
  std::shared_ptr<Stream> stream_;
};

}  // namespace toolkit
