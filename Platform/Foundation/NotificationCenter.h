#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/AnyHashable.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/OperationQueue.h"

namespace foundation {

// One posted notification: its name, its sender (may be null) and its user info (absent differs from
// empty).
struct Notification {
  std::string name;
  std::shared_ptr<Object> object;
  std::optional<UserInfo> userInfo;
};

// A process-local notification centre: observers register a block for a name (or every name) and an
// optional sender, delivered on the posting thread or through an operation queue. Usable from any thread.
//
// An observer without a queue runs on the posting thread before `post` returns. An observer with a queue
// gets the notification submitted to that queue's dispatch queue, and `post` does not wait for it: a
// poster never blocks on another queue, so a cache that posts from its own queue while the main thread
// reads it synchronously, or two queues that post to each other's observers, cannot wait for each other.
// When the poster already runs on the observer's queue (the main queue posted to from the main thread)
// the block runs inline instead. Each observer sees one poster's notifications in the order they were
// posted, and the observers of one post are called (or submitted) in the order they registered.
//
// Each post reaches only the registrations of its name and those of every name, read from a snapshot
// taken without holding a lock while observers run: blocks may add and remove observers and post. An
// observer added during a post is not called by that post; one removed is not called once its removal
// has begun (also when the notification was already submitted to its queue). An exception thrown by a
// block on the posting thread reaches the poster, and the remaining observers of that post are skipped;
// one thrown by a block on a queue stops the process, as any exception leaving a submitted block does.
class NotificationCenter : public Object, public std::enable_shared_from_this<NotificationCenter> {
 public:
  // Identifies one registration; hand it back to `removeObserver`.
  using ObserverToken = std::shared_ptr<Object>;
  using Block = std::function<void(const Notification&)>;

  static const std::shared_ptr<NotificationCenter>& defaultCenter();
  [[nodiscard]] static std::shared_ptr<NotificationCenter> create();

  // Registers `block` for notifications named `name` (every name when absent) whose sender is `object`
  // (compared by identity and held weakly; any sender when null). With a queue the block runs there, else
  // on the posting thread.
  // An empty block is a programming error and stops the process.
  [[nodiscard]] ObserverToken addObserver(std::optional<std::string> name, const std::shared_ptr<Object>& object,
                                          std::shared_ptr<OperationQueue> queue, Block block);
  // Ends the registration and releases its block (and what the block captured). Called from outside the
  // observer's block: once this returns no call of that observer is running or will start. Called from
  // inside it (on any thread that is running the block): no further call starts and this returns at once,
  // without waiting for calls on other threads; the last running call releases the block on its way out.
  // Waiting for calls on other threads means two observers must not remove each other from inside their
  // blocks at the same time. A null token, a token of another centre or one already removed is ignored.
  void removeObserver(const ObserverToken& token);

  // Calls the matching observers without a queue and submits to the others (see above).
  void post(const std::string& name, const std::shared_ptr<Object>& object = nullptr,
            std::optional<UserInfo> userInfo = std::nullopt);
  void post(const Notification& notification);

  virtual ~NotificationCenter();

 protected:
  NotificationCenter();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace foundation
