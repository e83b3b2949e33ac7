#pragma once

// The process's cookie store: cookies kept by name, domain and path, dropped when they expire, and kept
// across launches in a file of the application's data folder.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/HTTPCookie.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace foundation {

// A store of cookies. Every member may be called from any thread.
//
// A cookie replaces the stored one of the same name, domain and path. An expired cookie (one whose expiry
// date is not after the store's clock) is never answered and is dropped from the store when met. Cookies
// with an expiry date are written to the store's file after every change, the file replaced whole
// (`writeFileAtomically`); session cookies live in memory only. A file that cannot be read or does not
// decode is taken as no cookies and replaced by the next change; a failed write keeps the cookies in
// memory and is retried with the next change.
class HTTPCookieStorage : public Object {
 public:
  using Clock = std::function<Date()>;

  // The process's shared store, kept in "Cookies.json" in the folder named after the main bundle's
  // identifier (the executable's name without one) in the user's Application Support folder.
  static const std::shared_ptr<HTTPCookieStorage>& shared();

  // A store kept in the file at `filePath` (in memory only when none), whose expiry checks read `clock`
  // (the system clock when none). The file's folder is created when missing.
  static std::shared_ptr<HTTPCookieStorage> create(std::optional<std::string> filePath, Clock clock = nullptr);

  // The cookies that have not expired, in the order they were first stored.
  std::vector<HTTPCookie> cookies() const;
  void setCookie(const HTTPCookie& cookie);
  // Removes the stored cookie of the same name, domain and path; nothing when there is none.
  void deleteCookie(const HTTPCookie& cookie);

  const std::optional<std::string>& filePath() const { return filePath_; }

 private:
  HTTPCookieStorage(std::optional<std::string> filePath, Clock clock);

  // Drops expired cookies; called with `mutex_` held.
  bool purgeExpired(Date now) const;
  void load();
  // Writes the persistent cookies; called with `mutex_` held.
  void save() const;

  const std::optional<std::string> filePath_;
  const Clock clock_;
  mutable std::mutex mutex_;
  mutable std::vector<HTTPCookie> cookies_;
};

}  // namespace foundation
