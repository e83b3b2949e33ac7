#pragma once

// The process's cookie store: cookies kept by name, domain and path, dropped when they expire, and kept
// across launches in a file of the application's data folder.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/HTTPCookie.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace foundation {

// A store of cookies. Every member may be called from any thread.
//
// A cookie replaces the stored one of the same name, domain and path; finding it is one look-up. An
// expired cookie (one whose expiry date is not after the store's clock) is never answered; it leaves
// memory at the next clean-up, which runs when the earliest expiry has passed, at most once a second.
//
// Cookies with an expiry date are kept in the store's file; session cookies live in memory only. Changes
// are not written one by one: the first change after a write schedules the next one `writeDelay`
// seconds later, so that a burst of changes costs one write of the whole file (`writeFileAtomically`).
// Pending changes are also written by `flush`, when the store is destroyed and, for the shared store,
// when the process exits normally; a process killed loses at most the changes of that last moment, never
// the file. A write that fails keeps the cookies in memory, is reported on standard error and is tried
// again with the next change. A scheduled write holds the store only while it runs, so the store may be
// destroyed on the thread of that write: its clock must stay callable until the last owner lets go.
//
// When it opens its file the store removes the temporary files that writers killed mid-write left beside
// it. A file that cannot be read or does not decode is set aside (`setAsideDamagedFile`, every copy
// kept) with a warning on standard error naming the copy, and the store starts without cookies; an entry
// of a sound file that makes no cookie costs that cookie only.
class HTTPCookieStorage : public Object, public std::enable_shared_from_this<HTTPCookieStorage> {
 public:
  using Clock = std::function<Date()>;

  // Seconds from the first unwritten change to the write that takes it and those that followed.
  static constexpr double kDefaultWriteDelay = 0.25;

  // The process's shared store, kept in "Cookies.json" in the folder named after the main bundle's
  // identifier (the executable's name without one) in the user's Application Support folder.
  static const std::shared_ptr<HTTPCookieStorage>& shared();

  // A store kept in the file at `filePath` (in memory only when none), whose expiry checks read `clock`
  // (the system clock when none). The file's folder is created when missing.
  static std::shared_ptr<HTTPCookieStorage> create(std::optional<std::string> filePath, Clock clock = nullptr,
                                                   double writeDelay = kDefaultWriteDelay);

  // Writes the pending changes.
  ~HTTPCookieStorage() override;

  // The cookies that have not expired, in the order they were first stored.
  std::vector<HTTPCookie> cookies() const;
  // The stored cookie of this name, domain and path, unless it has expired.
  std::optional<HTTPCookie> cookie(std::string_view name, std::string_view domain, std::string_view path) const;
  // Its value only: no copy of the rest.
  std::optional<std::string> cookieValue(std::string_view name, std::string_view domain, std::string_view path) const;
  // The value of the first cookie of this name, of any domain and path, in the order of `cookies()`; none
  // when no cookie of that name is stored (or all of them have expired). One look-up, not a scan.
  std::optional<std::string> firstCookieValueNamed(std::string_view name) const;
  void setCookie(const HTTPCookie& cookie);
  // Removes the stored cookie of the same name, domain and path; nothing when there is none.
  void deleteCookie(const HTTPCookie& cookie);

  // Writes the changes not yet in the file now, on the calling thread; nothing when there are none.
  void flush();

  const std::optional<std::string>& filePath() const { return filePath_; }

 private:
  HTTPCookieStorage(std::optional<std::string> filePath, Clock clock, double writeDelay);

  struct KeyView {
    std::string_view name, domain, path;
  };
  struct Key {
    std::string name, domain, path;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& key) const;
    std::size_t operator()(const Key& key) const { return (*this)(KeyView{key.name, key.domain, key.path}); }
  };
  struct KeyEqual {
    using is_transparent = void;
    static KeyView view(const Key& key) { return {key.name, key.domain, key.path}; }
    static KeyView view(const KeyView& key) { return key; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      KeyView x = view(a), y = view(b);
      return x.name == y.name && x.domain == y.domain && x.path == y.path;
    }
  };

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  // Appends a cookie of a key not yet stored; called with `mutex_` held.
  void insertLocked(HTTPCookie cookie) const;
  // The slot of the cookie of this key, or none; called with `mutex_` held.
  std::optional<HTTPCookie>* findLocked(const KeyView& key) const;
  // Empties a slot; `compactLocked` then drops the empty slots once they are most. With `mutex_` held.
  void eraseLocked(std::optional<HTTPCookie>& slot) const;
  void compactLocked() const;
  // Drops expired cookies when one may have expired and the last clean-up is a second old; called with
  // `mutex_` held. Answers whether a cookie of the file went.
  bool purgeExpiredLocked(Date now) const;
  // Notes a change of the file's cookies; called with `mutex_` held. Answers whether a write must be
  // scheduled.
  bool changedLocked() const;
  void scheduleWrite() const;
  void load();

  const std::optional<std::string> filePath_;
  const Clock clock_;
  const double writeDelay_;

  mutable std::mutex mutex_;  // guards every member below
  // In the order first stored; an erased cookie leaves an empty slot until the next compaction.
  mutable std::vector<std::optional<HTTPCookie>> slots_;
  mutable std::unordered_map<Key, std::size_t, KeyHash, KeyEqual> index_;
  // The occupied slots of each name, in slot order (so the first is the first stored).
  mutable std::unordered_map<std::string, std::set<std::size_t>, NameHash, std::equal_to<>> byName_;
  // No cookie expires before this moment (seconds since 1970); infinity when none can.
  mutable double earliestExpiry_ = std::numeric_limits<double>::infinity();
  mutable double lastPurge_ = -std::numeric_limits<double>::infinity();
  mutable std::uint64_t generation_ = 0;         // changes of the file's cookies so far
  mutable std::uint64_t writtenGeneration_ = 0;  // the last of them in the file
  mutable bool writeScheduled_ = false;

  std::mutex fileMutex_;  // one write of the file at a time
};

}  // namespace foundation
