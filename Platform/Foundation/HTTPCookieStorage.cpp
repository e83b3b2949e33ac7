#include "Platform/Foundation/HTTPCookieStorage.h"

#include <errno.h>

#include <algorithm>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"

namespace foundation {

namespace {

bool sameKey(const HTTPCookie& a, const HTTPCookie& b) {
  return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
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

const std::shared_ptr<HTTPCookieStorage>& HTTPCookieStorage::shared() {
  // Never destroyed: cookies may be set from other threads while the process exits.
  static const auto* storage = new std::shared_ptr<HTTPCookieStorage>(create(sharedFilePath()));
  return *storage;
}

std::shared_ptr<HTTPCookieStorage> HTTPCookieStorage::create(std::optional<std::string> filePath, Clock clock) {
  std::shared_ptr<HTTPCookieStorage> storage(new HTTPCookieStorage(std::move(filePath), std::move(clock)));
  storage->load();
  return storage;
}

HTTPCookieStorage::HTTPCookieStorage(std::optional<std::string> filePath, Clock clock)
    : filePath_(std::move(filePath)), clock_(clock ? std::move(clock) : Clock([] { return Date::now(); })) {}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  Date now = clock_();
  std::lock_guard lock(mutex_);
  if (purgeExpired(now)) save();
  return cookies_;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
  Date now = clock_();
  std::lock_guard lock(mutex_);
  purgeExpired(now);
  auto existing = std::find_if(cookies_.begin(), cookies_.end(), [&](const HTTPCookie& c) { return sameKey(c, cookie); });
  if (isExpired(cookie, now)) {
    // An expired cookie deletes its namesake, as a server does by sending one.
    if (existing != cookies_.end()) cookies_.erase(existing);
  } else if (existing != cookies_.end()) {
    *existing = cookie;
  } else {
    cookies_.push_back(cookie);
  }
  save();
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  auto existing = std::find_if(cookies_.begin(), cookies_.end(), [&](const HTTPCookie& c) { return sameKey(c, cookie); });
  if (existing == cookies_.end()) return;
  cookies_.erase(existing);
  save();
}

bool HTTPCookieStorage::purgeExpired(Date now) const {
  auto before = cookies_.size();
  std::erase_if(cookies_, [now](const HTTPCookie& cookie) { return isExpired(cookie, now); });
  return cookies_.size() != before;
}

void HTTPCookieStorage::load() {
  if (!filePath_) return;
  auto contents = FileManager::defaultManager()->contents(*filePath_);
  if (!contents) return;
  try {
    auto document = parseJSONContainer(std::string_view(reinterpret_cast<const char*>(contents->data()), contents->size()));
    std::vector<HTTPCookie> loaded;
    for (const auto& entry : json::get<std::vector<nlohmann::json>>(document)) {
      // One bad entry costs that cookie only.
      try {
        HTTPCookie cookie = json::get<HTTPCookie>(entry);
        if (cookie.isSessionOnly()) continue;
        auto existing = std::find_if(loaded.begin(), loaded.end(), [&](const HTTPCookie& c) { return sameKey(c, cookie); });
        if (existing != loaded.end()) {
          *existing = cookie;
        } else {
          loaded.push_back(std::move(cookie));
        }
      } catch (const JSONError&) {
      }
    }
    std::lock_guard lock(mutex_);
    cookies_ = std::move(loaded);
  } catch (const JSONError&) {
  }
}

void HTTPCookieStorage::save() const {
  if (!filePath_) return;
  nlohmann::json document = nlohmann::json::array();
  for (const HTTPCookie& cookie : cookies_) {
    if (!cookie.isSessionOnly()) document.push_back(cookie);
  }
  try {
    std::string folder = folderOf(*filePath_);
    FileManager::defaultManager()->createDirectory(folder, true);
    // Cookies may hold credentials: readable by the user only.
    writeFileAtomically(*filePath_, serializeJSON(document), 0600);
  } catch (const Error&) {
    // Kept in memory; the next change writes the file again.
  }
}

}  // namespace foundation
