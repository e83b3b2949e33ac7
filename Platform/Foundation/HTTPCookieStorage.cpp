
#include "Platform/Foundation/HTTPCookieStorage.h"

#include <errno.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Diagnostics.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"

namespace foundation {

namespace {

// Seconds between two clean-ups of expired cookies at most.
constexpr double kPurgeInterval = 1.0;

void warn(const std::string& message) { reportDiagnostic(DiagnosticLevel::warning, "cookie store", message); }

double expiryOf(const HTTPCookie& cookie) {
  return cookie.expiresDate() ? cookie.expiresDate()->timeIntervalSince1970 : std::numeric_limits<double>::infinity();
}

bool isExpired(const HTTPCookie& cookie, Date now) {
  return cookie.expiresDate() && cookie.expiresDate()->timeIntervalSince1970 <= now.timeIntervalSince1970;
}

std::string sharedFilePath() {
  std::string folderName;
  if (auto bundle = Bundle::main(); bundle && bundle->bundleIdentifier() && !bundle->bundleIdentifier()->empty() &&
                                    bundle->bundleIdentifier()->find('/') == std::string::npos) {
    folderName = *bundle->bundleIdentifier();
  } else {
    folderName = program_invocation_short_name;
  }
  auto folders = FileManager::defaultManager()->urls(SearchPathDirectory::applicationSupportDirectory,
                                                     SearchPathDomainMask::userDomainMask);
  std::string base = folders.empty() ? std::string("/tmp") : folders.front().path();
  return base + "/" + folderName + "/Cookies.json";
}

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::size_t HTTPCookieStorage::KeyHash::operator()(const KeyView& key) const {
  std::hash<std::string_view> hash;
  std::size_t value = hash(key.name);
  value ^= hash(key.domain) + 0x9e3779b97f4a7c15ULL + (value << 6) + (value >> 2);
  value ^= hash(key.path) + 0x9e3779b97f4a7c15ULL + (value << 6) + (value >> 2);
  return value;
}

const std::shared_ptr<HTTPCookieStorage>& HTTPCookieStorage::shared() {
  // Never destroyed: cookies may be set from other threads while the process exits. What is pending is
  // written at a normal exit instead.
  static const auto* storage = [] {
    auto* made = new std::shared_ptr<HTTPCookieStorage>(create(sharedFilePath()));
    std::atexit([] { HTTPCookieStorage::shared()->flush(); });
    return made;
  }();
  return *storage;
}

std::shared_ptr<HTTPCookieStorage> HTTPCookieStorage::create(std::optional<std::string> filePath, Clock clock,
                                                             double writeDelay) {
  std::shared_ptr<HTTPCookieStorage> storage(new HTTPCookieStorage(std::move(filePath), std::move(clock), writeDelay));
  storage->load();
  return storage;
}

HTTPCookieStorage::HTTPCookieStorage(std::optional<std::string> filePath, Clock clock, double writeDelay)
    : filePath_(std::move(filePath)),
      clock_(clock ? std::move(clock) : Clock([] { return Date::now(); })),
      writeDelay_(writeDelay) {}

HTTPCookieStorage::~HTTPCookieStorage() {
  try {
    flush();
  } catch (const std::exception& error) {
    warn(std::string("cannot write the pending cookies: ") + error.what());
  }
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  Date now = clock_();
  std::vector<HTTPCookie> result;
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    if (purgeExpiredLocked(now)) schedule = changedLocked();
    result.reserve(index_.size());
    for (const auto& slot : slots_) {
      if (slot && !isExpired(*slot, now)) result.push_back(*slot);
    }
  }
  if (schedule) scheduleWrite();
  return result;
}

std::optional<HTTPCookie> HTTPCookieStorage::cookie(std::string_view name, std::string_view domain,
                                                    std::string_view path) const {
  Date now = clock_();
  std::lock_guard lock(mutex_);
  const std::optional<HTTPCookie>* slot = findLocked(KeyView{name, domain, path});
  if (!slot || isExpired(**slot, now)) return std::nullopt;
  return *slot;
}

std::optional<std::string> HTTPCookieStorage::cookieValue(std::string_view name, std::string_view domain,
                                                          std::string_view path) const {
  Date now = clock_();
  std::lock_guard lock(mutex_);
  const std::optional<HTTPCookie>* slot = findLocked(KeyView{name, domain, path});
  if (!slot || isExpired(**slot, now)) return std::nullopt;
  return (*slot)->value();
}

std::optional<std::string> HTTPCookieStorage::firstCookieValueNamed(std::string_view name) const {
  Date now = clock_();
  std::lock_guard lock(mutex_);
  auto found = byName_.find(name);
  if (found == byName_.end()) return std::nullopt;
  for (std::size_t index : found->second) {
    if (!isExpired(*slots_[index], now)) return slots_[index]->value();
  }
  return std::nullopt;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
  Date now = clock_();
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    bool changed = purgeExpiredLocked(now);
    std::optional<HTTPCookie>* existing = findLocked(KeyView{cookie.name(), cookie.domain(), cookie.path()});
    if (existing && isExpired(**existing, now)) {
      // Gone already, though not yet cleaned up: the new cookie is stored as a new one.
      eraseLocked(*existing);
      existing = nullptr;
      changed = true;
    }
    if (isExpired(cookie, now)) {
      // An expired cookie deletes its namesake, as a server does by sending one.
      if (existing) {
        changed = changed || !(*existing)->isSessionOnly();
        eraseLocked(*existing);
      }
    } else {
      changed = changed || !cookie.isSessionOnly() || (existing && !(*existing)->isSessionOnly());
      earliestExpiry_ = std::min(earliestExpiry_, expiryOf(cookie));
      if (existing) {
        **existing = cookie;
      } else {
        insertLocked(cookie);
      }
    }
    compactLocked();
    if (changed) schedule = changedLocked();
  }
  if (schedule) scheduleWrite();
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    std::optional<HTTPCookie>* existing = findLocked(KeyView{cookie.name(), cookie.domain(), cookie.path()});
    if (!existing) return;
    bool persistent = !(*existing)->isSessionOnly();
    eraseLocked(*existing);
    compactLocked();
    if (persistent) schedule = changedLocked();
  }
  if (schedule) scheduleWrite();
}

void HTTPCookieStorage::insertLocked(HTTPCookie cookie) const {
  index_.emplace(Key{cookie.name(), cookie.domain(), cookie.path()}, slots_.size());
  byName_[cookie.name()].insert(slots_.size());
  slots_.emplace_back(std::move(cookie));
}

std::optional<HTTPCookie>* HTTPCookieStorage::findLocked(const KeyView& key) const {
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : &slots_[found->second];
}

void HTTPCookieStorage::eraseLocked(std::optional<HTTPCookie>& slot) const {
  // Heterogeneous erase is C++23: find first, then erase the found entry.
  if (auto found = index_.find(KeyView{slot->name(), slot->domain(), slot->path()}); found != index_.end()) {
    index_.erase(found);
  }
  if (auto named = byName_.find(slot->name()); named != byName_.end()) {
    named->second.erase(static_cast<std::size_t>(&slot - slots_.data()));
    if (named->second.empty()) byName_.erase(named);
  }
  slot.reset();
}

void HTTPCookieStorage::compactLocked() const {
  // Once most slots are empty: the cost stays proportional to the cookies stored.
  if (slots_.size() > 32 && index_.size() < slots_.size() / 2) {
    std::erase_if(slots_, [](const std::optional<HTTPCookie>& s) { return !s; });
    byName_.clear();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      index_.find(KeyView{slots_[i]->name(), slots_[i]->domain(), slots_[i]->path()})->second = i;
      byName_[slots_[i]->name()].insert(i);
    }
  }
}

bool HTTPCookieStorage::purgeExpiredLocked(Date now) const {
  const double seconds = now.timeIntervalSince1970;
  if (!(earliestExpiry_ <= seconds) || seconds < lastPurge_ + kPurgeInterval) return false;
  lastPurge_ = seconds;
  bool fileChanged = false;
  double earliest = std::numeric_limits<double>::infinity();
  for (auto& slot : slots_) {
    if (!slot) continue;
    if (isExpired(*slot, now)) {
      fileChanged = true;  // only cookies with an expiry date expire, and those are in the file
      eraseLocked(slot);
    } else {
      earliest = std::min(earliest, expiryOf(*slot));
    }
  }
  compactLocked();
  earliestExpiry_ = earliest;
  return fileChanged;
}

bool HTTPCookieStorage::changedLocked() const {
  if (!filePath_) return false;
  ++generation_;
  if (writeScheduled_) return false;
  writeScheduled_ = true;
  return true;
}

void HTTPCookieStorage::scheduleWrite() const {
  std::weak_ptr<const HTTPCookieStorage> weak = weak_from_this();
  dispatch::DispatchQueue::global(dispatch::QoS::utility)
      ->asyncAfter(dispatch::DispatchTime::now() + writeDelay_, [weak] {
        if (auto self = weak.lock()) const_cast<HTTPCookieStorage&>(*self).flush();
      });
}

void HTTPCookieStorage::flush() {
  if (!filePath_) return;
  std::lock_guard fileLock(fileMutex_);
  std::vector<HTTPCookie> persistent;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    writeScheduled_ = false;
    if (generation_ == writtenGeneration_) return;
    generation = generation_;
    Date now = clock_();
    persistent.reserve(index_.size());
    for (const auto& slot : slots_) {
      if (slot && !slot->isSessionOnly() && !isExpired(*slot, now)) persistent.push_back(*slot);
    }
  }
  nlohmann::json document = nlohmann::json::array();
  for (const HTTPCookie& cookie : persistent) document.push_back(cookie);
  try {
    FileManager::defaultManager()->createDirectory(folderOf(*filePath_), true);
    // Cookies may hold credentials: readable by the user only.
    writeFileAtomically(*filePath_, serializeJSON(document), 0600);
  } catch (const Error& error) {
    warn("cannot write " + printablePath(*filePath_) + " (" + error.description() +
         "); the cookies are kept in memory and written with the next change");
    return;
  }
  std::lock_guard lock(mutex_);
  writtenGeneration_ = std::max(writtenGeneration_, generation);
}

void HTTPCookieStorage::load() {
  if (!filePath_) return;
  removeStaleTemporaryFiles(*filePath_);
  auto contents = FileManager::defaultManager()->contents(*filePath_);
  std::string problem;
  std::vector<HTTPCookie> loaded;
  std::size_t refused = 0;
  if (!contents) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    problem = std::string("cannot be read: ") + systemErrorDescription(errno);
  } else {
    try {
      auto document = parseJSONContainer(charactersOf(*contents));
      for (const auto& entry : json::get<std::vector<nlohmann::json>>(document)) {
        try {
          HTTPCookie cookie = json::get<HTTPCookie>(entry);
          if (!cookie.isSessionOnly()) loaded.push_back(std::move(cookie));
        } catch (const JSONError&) {
          ++refused;
        }
      }
    } catch (const JSONError& error) {
      problem = "does not decode: " + error.description();
    }
  }
  if (!problem.empty()) {
    try {
      std::string aside = setAsideDamagedFile(*filePath_);
      warn(printablePath(*filePath_) + " " + problem + "; set aside as " + printablePath(aside) +
           ", starting with no cookies");
    } catch (const Error& error) {
      warn(printablePath(*filePath_) + " " + problem + " and cannot be set aside (" + error.description() +
           "); starting with no cookies");
    }
    return;
  }
  if (refused > 0) {
    warn(printablePath(*filePath_) + ": dropped " + std::to_string(refused) + " entry(ies) that make no cookie");
  }

  std::lock_guard lock(mutex_);
  for (HTTPCookie& cookie : loaded) {
    earliestExpiry_ = std::min(earliestExpiry_, expiryOf(cookie));
    // A later entry of the same name, domain and path wins, in the place of the first.
    if (std::optional<HTTPCookie>* existing = findLocked(KeyView{cookie.name(), cookie.domain(), cookie.path()})) {
      **existing = std::move(cookie);
    } else {
      insertLocked(std::move(cookie));
    }
  }
}

}  // namespace foundation
