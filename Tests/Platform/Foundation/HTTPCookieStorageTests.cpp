#include "Platform/Foundation/HTTPCookieStorage.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace foundation {
namespace {

class HTTPCookieStorageTest : public ::testing::Test {
 protected:
  HTTPCookieStorageTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaicore-cookies-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    file = folder + "/App/Cookies.json";
  }
  ~HTTPCookieStorageTest() override { std::filesystem::remove_all(folder); }

  std::shared_ptr<HTTPCookieStorage> make() {
    return HTTPCookieStorage::create(file, [this] { return Date{now.load()}; });
  }

  static HTTPCookie cookie(const std::string& name, const std::string& value, std::optional<int> maximumAge,
                           Date at, const std::string& path = "/") {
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

  std::string folder;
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

TEST_F(HTTPCookieStorageTest, AFileThatDoesNotDecodeIsNoCookiesAndIsReplaced) {
  std::filesystem::create_directories(folder + "/App");
  for (const char* contents : {"not json", "{\"an\": \"object\"}", "[{\"Name\": \"bad name\"}]"}) {
    std::ofstream(file) << contents;
    auto storage = make();
    EXPECT_TRUE(storage->cookies().empty()) << contents;
    storage->setCookie(cookie("fresh", "1", 100, Date{1000}));
    EXPECT_EQ(names(make()->cookies()), std::vector<std::string>{"fresh=1"}) << contents;
  }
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
  EXPECT_EQ(make()->cookies().size(), 100u);
}

}  // namespace
}  // namespace foundation
