// The stores of settings and cookies against a writer killed at any moment: a child process (this test
// program started again) writes both stores in a loop until it is killed. Afterwards each file holds one
// whole generation the child wrote, the next open leaves no temporary file beside it, and a file damaged
// by hand between rounds is set aside with every earlier copy kept.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Support/TempFolder.h"

extern char** environ;

namespace foundation {
namespace {

constexpr const char* kWriterFolderVariable = "MOSAICORE_STORES_WRITER_FOLDER";
constexpr int kCookiesPerGeneration = 40;

std::string payload(long generation) { return std::string(20000, static_cast<char>('a' + generation % 26)); }

HTTPCookie cookieOf(int index, long generation) {
  return *HTTPCookie::cookie({{HTTPCookiePropertyKey::name, "c" + std::to_string(index)},
                              {HTTPCookiePropertyKey::value, std::to_string(generation)},
                              {HTTPCookiePropertyKey::domain, "example.test"},
                              {HTTPCookiePropertyKey::path, "/"},
                              {HTTPCookiePropertyKey::maximumAge, "100000"}},
                             Date{1000});
}

// The child: opens both stores in the folder and writes generation after generation, each one whole
// (every cookie and every key carries its number), reporting each finished generation on standard
// output. It never returns; the test kills it.
[[noreturn]] void runWriter(const std::string& folder) {
  auto defaults = UserDefaults::create(folder + "/UserDefaults.json");
  auto cookies = HTTPCookieStorage::create(
      folder + "/Cookies.json", [] { return Date{1000}; }, 3600);
  for (long generation = 1;; ++generation) {
    defaults->set(AnyDictionary{{"generation", Number(generation)}, {"payload", payload(generation)}}, "state");
    for (int i = 0; i < kCookiesPerGeneration; ++i) cookies->setCookie(cookieOf(i, generation));
    cookies->flush();
    (void)!::write(STDOUT_FILENO, "+", 1);
  }
}

// Runs before `main` in the child only.
const bool kIsWriter = [] {
  if (const char* folder = std::getenv(kWriterFolderVariable)) runWriter(folder);
  return false;
}();

class StoresUnderKillTest : public ::testing::Test {
 protected:
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Starts the writer, lets it finish `generations` generations and then a random part of one more,
  // and kills it.
  void runAndKill(int generations, std::mt19937& random) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::string variable = std::string(kWriterFolderVariable) + "=" + folder;
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    char* arguments[] = {program.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);

    char mark = 0;
    for (int seen = 0; seen < generations; ++seen) ASSERT_EQ(::read(output[0], &mark, 1), 1);
    // Somewhere inside the next generation's writes.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(output[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  testsupport::TempFolder temp_;
  std::string folder = temp_.path();
};

TEST_F(StoresUnderKillTest, EveryFileIsOneWholeGenerationAndEveryDamagedCopyIsKept) {
  std::mt19937 random(std::random_device{}());
  std::multiset<std::string> damagedDefaults, damagedCookies;
  constexpr int kRounds = 16;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    runAndKill(1 + round % 3, random);

    // The settings file: one generation whole, its number and payload agreeing.
    auto settings = parseJSON(read(folder + "/UserDefaults.json"));
    long generation = settings.at("state").at("generation").get<long>();
    EXPECT_GE(generation, 1);
    EXPECT_EQ(settings.at("state").at("payload").get<std::string>(), payload(generation));

    // The cookie file: every cookie of one generation.
    auto cookies = parseJSON(read(folder + "/Cookies.json"));
    ASSERT_EQ(cookies.size(), static_cast<std::size_t>(kCookiesPerGeneration));
    std::set<std::string> values;
    for (const auto& cookie : cookies) values.insert(cookie.at("Value").get<std::string>());
    EXPECT_EQ(values.size(), 1u);

    // Opening the stores clears what the kill left.
    (void)UserDefaults::create(folder + "/UserDefaults.json");
    (void)HTTPCookieStorage::create(
        folder + "/Cookies.json", [] { return Date{1000}; }, 3600);
    for (const std::string& name : entries()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;

    // Every third round damages both files by hand, each time differently; the child's next open sets
    // them aside.
    if (round % 3 == 2 && round + 1 < kRounds) {
      std::string damage = "{\"half\": " + std::to_string(round);
      std::ofstream(folder + "/UserDefaults.json", std::ios::trunc) << damage;
      std::ofstream(folder + "/Cookies.json", std::ios::trunc) << "[" + damage;
      damagedDefaults.insert(damage);
      damagedCookies.insert("[" + damage);
    }
  }

  std::multiset<std::string> asideDefaults, asideCookies;
  for (const std::string& name : entries()) {
    if (name.starts_with("UserDefaults.json.damaged")) asideDefaults.insert(read(folder + "/" + name));
    if (name.starts_with("Cookies.json.damaged")) asideCookies.insert(read(folder + "/" + name));
  }
  EXPECT_EQ(asideDefaults, damagedDefaults);
  EXPECT_EQ(asideCookies, damagedCookies);
}

}  // namespace
}  // namespace foundation
