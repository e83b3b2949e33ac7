#pragma once

// The service the file manager's extension talks to, and how product features contribute to it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/FinderExtension/FinderExtensionMessages.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

// The messages of the connection between the extension and the application, in process here. Every
// argument and answer is a message of "FinderExtensionMessages.h"; an answer is either data or an error
// (`FinderExtensionError::nsError()` for the errors of the vocabulary), and a message that does not
// decode is answered with `decodingFailed` (`invalidInput` when it is too large). Each reply is called
// once, on the thread the implementation chooses.
class FinderExtensionServiceProtocol : public virtual foundation::Object {
 public:
  using DataReply = std::function<void(std::optional<foundation::Data> data, std::optional<foundation::NSError> error)>;
  using ErrorReply = std::function<void(std::optional<foundation::NSError> error)>;

  // The actions to offer for the items of `request`: the message of a list of `FinderExtensionAction`.
  virtual void actionsFor(const foundation::Data& request, DataReply reply) = 0;
  // Runs the action `withId` (a `FinderExtensionActionIdentifier` message) on the items `on`; no error
  // on success.
  virtual void performActionWithId(const foundation::Data& withId, const foundation::Data& on, ErrorReply reply) = 0;
  // The menu's title and icon: the message of a `FinderExtensionAssets`.
  virtual void assetsWithReply(DataReply reply) = 0;
};

// The extension's side of the connection; it takes no messages of its own.
class FinderExtensionServiceDelegate : public virtual foundation::Object {};

// What a product feature adds to the extension's menu. Main thread.
class FinderExtensionActionsProviding : public virtual foundation::Object {
 public:
  using Promise = toolkit::Promise<foundation::Unit, FinderExtensionError>;

  // The feature's actions for the selected items (paths).
  virtual std::vector<FinderExtensionAction> actions(const std::vector<std::string>& forItems) = 0;
  // Runs one of the feature's actions on the items.
  virtual std::shared_ptr<Promise> performAction(FinderExtensionActionIdentifier identifier,
                                                 const std::vector<std::string>& onItems) = 0;
};

}  // namespace mosaicore
