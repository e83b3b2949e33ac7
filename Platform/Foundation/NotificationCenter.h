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
  ObserverToken addObserver(std::optional<std::string> name, const std::shared_ptr<Object>& object,
                            std::shared_ptr<OperationQueue> queue, Block block);
  // Ends the registration. Once this returns, no call of that observer is running or will start, unless
  // it is called from inside that observer's own block.
  void removeObserver(const ObserverToken& token);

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
