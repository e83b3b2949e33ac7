#pragma once

// Starting a back-end update, and the vocabulary in which the host follows an update and shows why one
// is held back.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/KOAPIUpdateManagerProtocol.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// How an update ended.
enum class UpdateResults { updated, uptodate, internetError, generalError };

// A phase of an update: finished (with its result), or checking, downloading or installing.
struct UpdatePhases {
  struct finished {
    UpdateResults result;
    friend bool operator==(const finished&, const finished&) = default;
  };
  struct check {
    friend bool operator==(const check&, const check&) = default;
  };
  struct download {
    friend bool operator==(const download&, const download&) = default;
  };
  struct install {
    friend bool operator==(const install&, const install&) = default;
  };

  UpdatePhases(finished value) : value(value) {}  // NOLINT(google-explicit-constructor)
  UpdatePhases(check value) : value(value) {}     // NOLINT(google-explicit-constructor)
  UpdatePhases(download value) : value(value) {}  // NOLINT(google-explicit-constructor)
  UpdatePhases(install value) : value(value) {}   // NOLINT(google-explicit-constructor)

  std::variant<finished, check, download, install> value;
  friend bool operator==(const UpdatePhases&, const UpdatePhases&) = default;
};

// The result of the first finished phase of `phases`; none when no phase has finished.
std::optional<UpdateResults> firstResult(const std::vector<UpdatePhases>& phases);

// An object that follows an update: the phases of the virus-definitions update and of the program
// update. Thread rules are the adopter's.
class UpdateProgress : public virtual foundation::Object {
 public:
  virtual std::vector<UpdatePhases> vpsPhases() const = 0;
  virtual std::vector<UpdatePhases> programPhases() const = 0;

  // The result of the first finished phase of each list, or none.
  std::optional<UpdateResults> vpsResult() const { return firstResult(vpsPhases()); }
  std::optional<UpdateResults> programResult() const { return firstResult(programPhases()); }
};

// Why an update is held back: a text anyone holding the observable may change. Usable from any thread
// (the observable is thread-safe).
class UpdateObstructor {
 public:
  explicit UpdateObstructor(std::string reason)
      : reason_(toolkit::Observable<std::string>::create(std::move(reason), true)) {}

  const std::shared_ptr<toolkit::RxObservable<std::string>>& reason() const { return reason_; }

 private:
  const std::shared_ptr<toolkit::RxObservable<std::string>> reason_;
};

// Starts back-end updates. Static members only.
class MCUpdateLauncher {
 public:
  MCUpdateLauncher() = delete;

  // Asks a new update manager of `factory` (by default the process's shared one) to start an update of
  // `types`, on the calling thread. Answers whether it started; a missing factory or manager and a
  // refusal all answer false, without a log line.
  static bool startUpdate(koapi::KOAPIUpdateTypes types,
                          const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance());
};

}  // namespace mosaicore
