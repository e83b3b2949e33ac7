#pragma once

#include <memory>
#include <optional>

#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/Foundation/Error.h"
#include "Platform/KOAPI/KOAPIEventLogManagerProtocol.h"
#include "ToolKit/Promise.h"

namespace mosaicore::detail {

// The process's one event-log manager, shared by the event log and the activity statistics: made by the
// shared factory on the first call and kept for the life of the process; null for good when there was no
// factory (or it answered none) at that first call. Safe against concurrent first calls; any thread.
std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> eventLogManager();

// Forgets the manager, so that the next call makes it again. For tests only, while no request runs.
void resetEventLogManagerForTesting();

// Settles with a back-end answer: an error first (also when an answer came with it), then the answer
// turned into the value by `read`, else the empty answer's `operationFailed` of `KOErrorDomain`.
template <class Value, class Answer, class Read>
void settleWithAnswer(const toolkit::PromiseCompletion<Value, foundation::NSError>& completion, const Answer& answer,
                      const std::optional<foundation::NSError>& error, Read read) {
  using Outcome = toolkit::Result<Value, foundation::NSError>;
  if (error) {
    completion(Outcome::failure(*error));
  } else if (answer) {
    completion(Outcome::success(read(answer)));
  } else {
    completion(Outcome::failure(nserror(KOErrorCodes::operationFailed)));
  }
}

}  // namespace mosaicore::detail
