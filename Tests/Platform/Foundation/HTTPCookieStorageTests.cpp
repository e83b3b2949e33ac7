#include "Platform/Foundation/HTTPCookieStorage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/TempFolder.h"

namespace foundation {
namespace {

class HTTPCookieStorageTest : public ::testing::Test {
 protected:
  HTTPCookieStorageTest() { file = folder + "/App/Cookies.json"; }

  std::shared_ptr<HTTPCookieStorage> make() {
    return HTTPCookieStorage::create(file, [this] { return Date{now.load()}; });
  }

  static HTTPCookie cookie(const std::string& name, const std::string& value, std::optional<int> maximumAge, Date at,
                           const std::string& path = "/") {
    HTTPCookieProperties properties{{HTTPCookiePropertyKey::name, name},
                                    {HTTPCookiePropertyKey::value, value},
                                    {HTTPCookiePropertyKey::domain, "dont-send-by-default"},
                                    {HTTPCookiePropertyKey::path, path}};
    if (maximumAge) properties[HTTPCookiePropertyKey::maximumAge] = std::to_string(*maximumAge);
    return *HTTPCookie::cookie(properties, at);
  }

  static std::vector<std::string> names(const std::vector<HTTPCookie>& cookies) {
    std::vector<std::string> result;
    for (const auto& c : cookies) result.push_back(c.name() + "=" + c.value());
    return result;
  }

  // The contents of the set-aside copies of the file, sorted.
  std::vector<std::string> setAside() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/App")) {
      if (!entry.path().filename().string().starts_with("Cookies.json.damaged")) continue;
      std::ifstream in(entry.path());
      found.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  testsupport::TempFolder temp_;
  std::string folder = temp_.path();
  std::string file;
  std::atomic<double> now{1000};
};

TEST_F(HTTPCookieStorageTest, ReplacesByNameDomainAndPath) {
  auto storage = make();
  storage->setCookie(cookie("a", "1", 100, Date{1000}));
  storage->setCookie(cookie("b", "1", 100, Date{1000}));
  storage->setCookie(cookie("a", "2", 100, Date{1000}));
  storage->setCookie(cookie("a", "3", 100, Date{1000}, "/other"));
  EXPECT_EQ(names(storage->cookies()), (std::vector<std::string>{"a=2", "b=1", "a=3"}));
  storage->deleteCookie(cookie("a", "", 1, Date{0}));
  EXPECT_EQ(names(storage->cookies()), (std::vector<std::string>{"b=1", "a=3"}));
}

TEST_F(HTTPCookieStorageTest, ExpiryFollowsTheStoresClock) {
  auto storage = make();
  storage->setCookie(cookie("short", "1", 10, Date{1000}));
  storage->setCookie(cookie("long", "1", 100, Date{1000}));
  now = 1009.5;
  EXPECT_EQ(storage->cookies().size(), 2u);
  now = 1010;  // expired at its expiry date
  EXPECT_EQ(names(storage->cookies()), std::vector<std::string>{"long=1"});
  // An expired cookie deletes its namesake instead of being stored.
  storage->setCookie(cookie("long", "2", 0, Date{1010}));
  EXPECT_TRUE(storage->cookies().empty());
}

TEST_F(HTTPCookieStorageTest, KeepsPersistentCookiesAcrossLaunchesInAPrivateFile) {
  {
    auto storage = make();
    storage->setCookie(cookie("kept", "1,2", 100, Date{1000}));
    storage->setCookie(cookie("session", "x", std::nullopt, Date{1000}));
  }
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  auto reopened = make();
  ASSERT_EQ(names(reopened->cookies()), std::vector<std::string>{"kept=1,2"});
  EXPECT_EQ(reopened->cookies()[0].expiresDate(), Date{1100});
}

// A file that does not decode is set aside under a name of its own (a warning names both), the store
// starts empty, and the next change writes a sound file; a second damage keeps the first copy.
TEST_F(HTTPCookieStorageTest, ADamagedFileIsSetAsideWithEveryCopyKept) {
  std::filesystem::create_directories(folder + "/App");
  const std::vector<std::string> damaged = {"[{\"Name\": \"half", "{\"an\": \"object\"}", "\x01\x02"};
  for (const std::string& contents : damaged) {
    std::ofstream(file) << contents;
    ::testing::internal::CaptureStderr();
    auto storage = make();
    std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(storage->cookies().empty()) << contents;
    EXPECT_NE(warning.find(file), std::string::npos) << warning;
    EXPECT_NE(warning.find("damaged"), std::string::npos) << warning;
    EXPECT_FALSE(std::filesystem::exists(file)) << contents;
    storage->setCookie(cookie("fresh", "1", 100, Date{1000}));
    storage.reset();
    EXPECT_EQ(names(make()->cookies()), std::vector<std::string>{"fresh=1"}) << contents;
  }
  std::vector<std::string> expected = damaged;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(setAside(), expected);
}

// One bad entry costs that cookie only; the file itself is sound and stays where it is.
TEST_F(HTTPCookieStorageTest, AnEntryThatIsNoCookieCostsOnlyItself) {
  std::filesystem::create_directories(folder + "/App");
  std::ofstream(file) << R"([{"Name": "bad name"}, {"Name": "good", "Value": "1", "Domain": "d", "Path": "/",)"
                         R"( "Expires": "2000"}])";
  EXPECT_EQ(names(make()->cookies()), std::vector<std::string>{"good=1"});
  EXPECT_TRUE(setAside().empty());
}

// A write that fails keeps the cookies in memory and says so on standard error.
TEST_F(HTTPCookieStorageTest, AFailedWriteIsReported) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/App") << "a file where the folder should be";
  ::testing::internal::CaptureStderr();
  {
    auto storage = make();
    storage->setCookie(cookie("kept", "1", 100, Date{1000}));
    EXPECT_EQ(names(storage->cookies()), std::vector<std::string>{"kept=1"});
  }
  std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("cannot write"), std::string::npos) << warning;
  EXPECT_NE(warning.find(file), std::string::npos) << warning;
}

// A writer killed between creating its temporary file and renaming it leaves the file behind; the next
// store on the file removes it, but never the temporary file of a writer still at work (it holds a lock).
TEST_F(HTTPCookieStorageTest, OpeningRemovesStaleTemporaryFiles) {
  std::filesystem::create_directories(folder + "/App");
  std::ofstream(file + ".tmp-AbC123") << "[{\"Name\": \"half";
  std::ofstream(folder + "/App/Other.json.tmp-AbC123") << "not ours";
  std::string live = file + ".tmp-Live42";
  int descriptor = ::open(live.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(::flock(descriptor, LOCK_EX), 0);
  auto storage = make();
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp-AbC123"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/App/Other.json.tmp-AbC123"));
  EXPECT_TRUE(std::filesystem::exists(live));
  ::close(descriptor);
}

// A cookie the file could not hold never reaches the store, so the ones after it are still written.
TEST_F(HTTPCookieStorageTest, CookiesStayPersistedAfterOneThatIsNotUTF8) {
  auto refused = HTTPCookie::cookie({{HTTPCookiePropertyKey::name, "bad"},
                                     {HTTPCookiePropertyKey::value, "\xff"},
                                     {HTTPCookiePropertyKey::domain, "dont-send-by-default"},
                                     {HTTPCookiePropertyKey::path, "/"},
                                     {HTTPCookiePropertyKey::maximumAge, "100"}},
                                    Date{1000});
  EXPECT_FALSE(refused);
  {
    auto storage = make();
    if (refused) storage->setCookie(*refused);
    storage->setCookie(cookie("good", "caf\xc3\xa9", 100, Date{1000}));
  }
  EXPECT_EQ(names(make()->cookies()), std::vector<std::string>{"good=caf\xc3\xa9"});
}

// The renames of a new file over "Cookies.json" seen so far: one per write of the store.
class FileWrites {
 public:
  explicit FileWrites(const std::string& folder) : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(descriptor_, folder.c_str(), IN_MOVED_TO);
  }
  ~FileWrites() { ::close(descriptor_); }
  int count() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t length; (length = ::read(descriptor_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + length;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->len > 0 && std::string(event->name) == "Cookies.json") ++count_;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return count_;
  }

 private:
  int descriptor_;
  int count_ = 0;
};

// A burst of changes is one write of the file, made when the store goes if not before.
TEST_F(HTTPCookieStorageTest, ABurstOfChangesIsOneWrite) {
  std::filesystem::create_directories(folder + "/App");
  FileWrites writes(folder + "/App");
  auto storage = HTTPCookieStorage::create(
      file, [this] { return Date{now.load()}; }, 3600);
  for (int i = 0; i < 200; ++i) storage->setCookie(cookie("c" + std::to_string(i), "1", 100, Date{1000}));
  for (int i = 0; i < 200; i += 2) storage->deleteCookie(cookie("c" + std::to_string(i), "", 100, Date{1000}));
  storage->setCookie(cookie("session", "1", std::nullopt, Date{1000}));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(writes.count(), 0);
  storage.reset();
  EXPECT_EQ(writes.count(), 1);
  EXPECT_EQ(make()->cookies().size(), 100u);
}

// Without a flush, a change reaches the file soon after it was made.
TEST_F(HTTPCookieStorageTest, AChangeIsWrittenSoonAfterItWasMade) {
  auto storage = make();
  storage->setCookie(cookie("soon", "1", 100, Date{1000}));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool written = false;
  while (!written && std::chrono::steady_clock::now() < deadline) {
    written = HTTPCookieStorage::create(
                  file, [this] { return Date{now.load()}; }, 3600)
                  ->cookies()
                  .size() == 1;
    if (!written) std::this_thread::yield();
  }
  EXPECT_TRUE(written);
  // Waits for the background write to let go of the store, whose clock reads this fixture.
  storage->flush();
}

// Expired cookies are never answered; the file keeps none of them.
TEST_F(HTTPCookieStorageTest, ExpiredCookiesLeaveTheFile) {
  auto storage = make();
  storage->setCookie(cookie("short", "1", 10, Date{1000}));
  storage->setCookie(cookie("long", "1", 100, Date{1000}));
  storage->flush();
  now = 1050;
  EXPECT_FALSE(storage->cookie("short", "dont-send-by-default", "/"));
  EXPECT_EQ(storage->cookie("long", "dont-send-by-default", "/")->value(), "1");
  EXPECT_EQ(names(storage->cookies()), std::vector<std::string>{"long=1"});
  // Stored again after it expired, a cookie takes a new place at the end.
  storage->setCookie(cookie("short", "2", 10, Date{1050}));
  EXPECT_EQ(names(storage->cookies()), (std::vector<std::string>{"long=1", "short=2"}));
  storage->deleteCookie(cookie("short", "", 10, Date{1050}));
  storage->flush();
  EXPECT_EQ(names(make()->cookies()), std::vector<std::string>{"long=1"});
}

TEST_F(HTTPCookieStorageTest, ConcurrentWritersLoseNoCookie) {
  auto storage = make();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        storage->setCookie(cookie("c" + std::to_string(t) + "_" + std::to_string(i), "1", 100, Date{1000}));
        (void)storage->cookies();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(storage->cookies().size(), 100u);
  storage->flush();
  EXPECT_EQ(make()->cookies().size(), 100u);
}

}  // namespace
}  // namespace foundation
