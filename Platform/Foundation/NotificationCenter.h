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
// Posting is synchronous: `post` returns once every matching observer has run, including those that
// registered a queue. For those the block is submitted to the queue's dispatch queue and `post` waits
// for it, so a poster can rely on every observer having seen the notification (a model reacting on the
// main queue to a change posted by a worker has done so when the worker's `post` returns), and each
// observer sees one poster's notifications in the order they were posted. When the poster already runs
// on that queue (the main queue posted to from the main thread) the block runs inline instead of
// deadlocking. The price: posting from a background thread to a main-queue observer blocks until the main
// loop runs the block, so the main thread must not wait for such a poster without pumping its loop.
//
// Each post works on a snapshot of the registrations, taken without holding a lock while observers run:
// blocks may add and remove observers and post. An observer added during a post is not called by that
// post; one removed during a post is not called once its removal has begun. An exception thrown by a
// block reaches the poster (also from a queue), and the remaining observers of that post are skipped.
class NotificationCenter : public Object, public std::enable_shared_from_this<NotificationCenter> {
 public:
  // Identifies one registration; hand it back to `removeObserver`.
  using ObserverToken = std::shared_ptr<Object>;
  using Block = std::function<void(const Notification&)>;

  static const std::shared_ptr<NotificationCenter>& defaultCenter();
  static std::shared_ptr<NotificationCenter> create();

  // Registers `block` for notifications named `name` (every name when absent) whose sender is `object`
  // (compared by identity and held weakly; any sender when null). With a queue the block runs there, else
  // on the posting thread.
  // An empty block is a programming error and stops the process.
  ObserverToken addObserver(std::optional<std::string> name, const std::shared_ptr<Object>& object,
                            std::shared_ptr<OperationQueue> queue, Block block);
  // Ends the registration and releases its block (and what the block captured). Once this returns, no
  // call of that observer is running or will start, unless it is called from inside that observer's own
  // block: then no further call starts, and the block is released when its running calls have returned.
  // Waiting for calls on other threads means two observers must not remove each other from inside their
  // blocks at the same time. A null token, a token of another centre or one already removed is ignored.
  void removeObserver(const ObserverToken& token);

  // Calls every matching observer before returning (see above).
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
