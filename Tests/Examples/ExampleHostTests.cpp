// Runs the example host application as a real child process, to its end, and checks its exit status and
// the lines it prints.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Tests/Support/LoopbackHTTPServer.h"
#include "Tests/Support/TempFolder.h"

extern char** environ;

namespace {

// Generous: the session itself takes well under a second.
constexpr int kTimeoutMilliseconds = 60000;

struct Outcome {
  int exitStatus = -1;  // -1 when the child did not exit normally
  bool timedOut = false;
  std::string out;
  std::string err;
};

// Runs the example with `arguments`, collecting standard output and standard error until both close; a
// child still running at the deadline is killed. With `stdoutPath`, standard output goes to that file. The
// child's environment is this process's without the variables named in `unset`, and with the "NAME=value"
// entries of `set` (in place of the variables of those names).
Outcome runExample(const std::vector<std::string>& arguments, const char* stdoutPath = nullptr,
                   std::vector<std::string> unset = {}, int timeoutMilliseconds = kTimeoutMilliseconds,
                   std::vector<std::string> set = {}) {
  for (const auto& entry : set) unset.push_back(entry.substr(0, entry.find('=')));
  Outcome outcome;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  if (stdoutPath) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath, O_WRONLY, 0);

  std::vector<std::string> argvStrings{MOSAICORE_EXAMPLE_PATH};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : argvStrings) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const bool dropped = std::any_of(unset.begin(), unset.end(), [&](const std::string& name) {
      return entry.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (!dropped) environment.push_back(*variable);
  }
  for (auto& entry : set) environment.push_back(entry.data());
  environment.push_back(nullptr);

  pid_t pid = 0;
  int spawned = posix_spawn(&pid, MOSAICORE_EXAMPLE_PATH, &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "posix_spawn " << MOSAICORE_EXAMPLE_PATH << ": " << std::strerror(spawned);
    close(outPipe[0]);
    close(errPipe[0]);
    return outcome;
  }

  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int openPipes = 2;
  while (openPipes > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  return outcome;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> result;
  for (auto& line : lines(text)) {
    if (line.rfind(prefix, 0) == 0) result.push_back(line);
  }
  return result;
}

class ExampleHostTest : public ::testing::Test {
 protected:
  // The session is run once for every test of the suite: it is the same deterministic script.
  static void SetUpTestSuite() { session_ = new Outcome(runExample({})); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  static const Outcome& session() { return *session_; }

 private:
  static Outcome* session_;
};

Outcome* ExampleHostTest::session_ = nullptr;

TEST_F(ExampleHostTest, SessionRunsToItsEndAndExitsZero) {
  ASSERT_FALSE(session().timedOut) << session().out << session().err;
  EXPECT_EQ(session().exitStatus, 0) << session().err;
  EXPECT_THAT(session().err, ::testing::Not(::testing::HasSubstr("the session failed")));
  // Logging went to the console.
  EXPECT_THAT(session().err, ::testing::HasSubstr("Simulated back end installed"));
}

// The milestones of the session, both roads included, each a line of its own, in this order (other lines
// may come between).
TEST_F(ExampleHostTest, SessionPrintsItsMilestonesInOrder) {
  const std::vector<std::string> milestones{
      "How to read it:",
      "                   resigned            the screen shown before let go: the navigation succeeded",
      "step 1: start the module manager with the start-up navigation",
      "notification: ModuleKit.SharedServicesDidInitializeNotification",
      "window: opened \"Mosaicore Example\" (ModuleKit.MainNavigatorID)",
      "veto: Scans/Progress holds back the navigation to Scans until its scan has finished",
      "navigation: back answered viewControllerBusy",
      "notification: MosaicoreExample.ScanDidFinish",
      "veto: Scans/Progress resumes what it held back",
      "navigation: back answered resigned",
      "settings: widget FileShieldWidget of the shields feature",
      "settings: the user switches the file shield off",
      "shields: the settings screen asks the file shield's worker to switch it off",
      "messages: fetching the content of the dashboard placement from http://127.0.0.1:*",
      "messages: validation refuses \"A message with an unknown button\" (its button does nothing here)",
      "messages: selected \"Every file you open is scanned\" (priority 10), \"Check the devices on your network\" (priority 20)",
      "messages: cached 2 items for the dashboard placement",
      "messages: displayed 2 items on the dashboard placement and reported their views",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, written in two pieces
      "dashboard: status error \"File Shield is off\", message \"Every file you open is scanned\", message \"Check the "
      "devices on your network\"",
      "messages: fetching the content of the messages placement from http://127.0.0.1:*",
      "messages: selected \"See what is new in this version\" (priority 10)",
      "messages: displayed 1 item on the messages placement and reported their views",
      "messages: the user closes \"Every file you open is scanned\": its close is reported and it leaves the cache",
      "messages: the dashboard placement shows nothing now; its cache holds 0 items",
      "messages: too early to fetch the dashboard placement again (last fetched *",
      "server: received nothing during this step (7 requests so far)",
      "messages: the user opens \"See what is new in this version\": its action is reported and its page opens in the "
      "message window",
      "window: opened \"What is new\" (the message window, 480 by 342) showing http://127.0.0.1:*",
      "page: its script posts to the \"Korvelium\" channel: {\"id\":\"1\",\"function\":\"JsonRequest\",\"callback\":"
      "\"showAnswer\"}",
      "bridge: the page calls JsonRequest; the application answers {\"application\":\"Mosaicore Example\",\"version\":*",
      "page: http://127.0.0.1:*",
      "window: closed the message window of http://127.0.0.1:*",
      "window: opened \"Feedback\" (com.ko.navigator.feedback)",
      "notification: ModuleKit.navigatorWillClose (com.ko.navigator.feedback)",
      "quit: the user quits the application",
      "notification: ModuleKit.AppDidTransformIntoAgentAppNotification",
      "notification: ModuleKit.navigatorWillClose (ModuleKit.MainNavigatorID)",
      "reopen: the user clicks the application's icon",
      "window: opened \"Mosaicore Example\" (ModuleKit.MainNavigatorID)",
      "notification: ModuleKit.AppDidTransformIntoRegularAppNotification",
      "notification: NSWorkspaceWillPowerOffNotification (workspace)",
      "notification: NSApplicationWillTerminateNotification",
      "session: ended after 20 steps; the content server answered 2 content requests, 6 tracking requests and 1 page "
      "request",
  };
  auto printed = lines(session().out);
  auto at = printed.begin();
  for (const auto& milestone : milestones) {
    // A milestone ending in "*" is the start of its line: the rest changes from run to run (the server's
    // port, times).
    at = std::find_if(at, printed.end(), [&](const std::string& line) {
      if (milestone.back() != '*') return line == milestone;
      return line.rfind(milestone.substr(0, milestone.size() - 1), 0) == 0;
    });
    ASSERT_NE(at, printed.end()) << "missing, or out of order: " << milestone << "\n" << session().out;
    ++at;
  }
}

// Every route change and every analytics report, exactly: a navigation too many or too few shows here.
TEST_F(ExampleHostTest, SessionChangesRoutesAndReportsScreensExactly) {
  EXPECT_THAT(
      linesStartingWith(session().out, "route: "),
      ::testing::ElementsAre("route: ModuleKit.MainNavigatorID shows Dashboard/Home (was none)",
                             "route: ModuleKit.MainNavigatorID shows Scans (was Dashboard/Home)",
                             "route: ModuleKit.MainNavigatorID shows Scans/Progress (was Scans)",
                             "route: ModuleKit.MainNavigatorID shows Scans (was Scans/Progress)",
                             "route: ModuleKit.MainNavigatorID shows Dashboard/Home (was Scans)",
                             "route: ModuleKit.MainNavigatorID shows Preferences/Preferences (was Dashboard/Home)",
                             "route: ModuleKit.MainNavigatorID shows Dashboard/Home (was Preferences/Preferences)",
                             "route: com.ko.navigator.feedback shows Feedback/Form (was none)",
                             "route: ModuleKit.MainNavigatorID shows Dashboard/Home (was none)"));
  EXPECT_THAT(linesStartingWith(session().out, "analytics: "),
              ::testing::ElementsAre("analytics: screen view \"dashboard\"", "analytics: screen view \"scans\"",
                                     "analytics: screen view \"scans.progress\"", "analytics: screen view \"scans\"",
                                     "analytics: screen view \"dashboard\"", "analytics: screen view \"settings\"",
                                     "analytics: screen view \"dashboard\"", "analytics: screen view \"feedback.form\"",
                                     "analytics: screen view \"dashboard\""));
}

// The settings road: the write, the back end's notification, the screen's observable and the dashboard's
// status all happen in the one step, in an order the threads decide; each is there once.
TEST_F(ExampleHostTest, SettingsChangeComesBackIntoTheScreenAndTheDashboard) {
  const std::string& out = session().out;
  for (const char* line :
       {"shields: the write settled with success", "notification: KOAPIFileShieldConfigChangedNotification",
        "shields: the settings screen's file shield is off (was on)",
        "dashboard: status error \"File Shield is off\", suggestion \"Run a smart scan\""}) {
    EXPECT_EQ(linesStartingWith(out, line).size(), 1u) << line << "\n" << out;
  }
}

// The dashboard's status list as the framework merges it: the features' items alone while no message is
// displayed; once messages are displayed, the features' errors followed by the messages of every
// placement (the suggestion gives way); closed messages leave it.
TEST_F(ExampleHostTest, DashboardMergesTheFeaturesItemsWithTheDisplayedMessages) {
  EXPECT_THAT(linesStartingWith(session().out, "dashboard: "),
              ::testing::ElementsAre(
                  "dashboard: status suggestion \"Run a smart scan\"",
                  "dashboard: status error \"File Shield is off\", suggestion \"Run a smart scan\"",
                  "dashboard: status error \"File Shield is off\", message \"Every file you open is scanned\", "
                  "message \"Check the devices on your network\"",
                  "dashboard: status error \"File Shield is off\", message \"Every file you open is scanned\", "
                  "message \"Check the devices on your network\", message \"See what is new in this version\"",
                  "dashboard: status error \"File Shield is off\", message \"See what is new in this version\""));
}

// The message road as the server saw it: the first content request carried no counters; the one after
// the dashboard's messages were displayed carried their view counters in its Cookie header.
TEST_F(ExampleHostTest, ContentServerSeesTheViewCountersAfterTheFirstDisplay) {
  auto served = linesStartingWith(session().out, "server: answered GET /ipm/content");
  ASSERT_EQ(served.size(), 2u) << session().out;
  EXPECT_EQ(served[0], "server: answered GET /ipm/content?placement=dashboard (Cookie: none)");
  EXPECT_THAT(served[1], ::testing::StartsWith("server: answered GET /ipm/content?placement=messages (Cookie: "));
  EXPECT_THAT(served[1], ::testing::HasSubstr("ViewCounter_view_fileshield="));
  EXPECT_THAT(served[1], ::testing::HasSubstr("ViewCounter_view_hns="));
  // Only the displayed items were counted.
  EXPECT_THAT(served[1], ::testing::Not(::testing::HasSubstr("ViewCounter_view_vpn")));
}

// The tracking requests the server received, without their Cookie header: a view per displayed message,
// a close per closed one, an action for the opened one; the refused message is never tracked.
TEST_F(ExampleHostTest, TrackingRequestsOfEveryReportedEventReachTheServer) {
  std::vector<std::string> tracked;
  for (const auto& line : linesStartingWith(session().out, "server: answered GET /ipm/track/")) {
    tracked.push_back(line.substr(0, line.find(" (Cookie: ")));
  }
  const std::string get = "server: answered GET /ipm/track/";
  EXPECT_THAT(tracked, ::testing::UnorderedElementsAre(get + "view?item=fileshield", get + "view?item=hns",
                                                       get + "view?item=news", get + "close?item=fileshield",
                                                       get + "close?item=hns", get + "action?item=news"))
      << session().out;
}

// The lines of the step whose title starts with `title`, without its "step N:" line.
std::vector<std::string> stepLines(const std::string& out, const std::string& title) {
  std::vector<std::string> result;
  bool inside = false;
  for (auto& line : lines(out)) {
    if (line.rfind("step ", 0) == 0 || line.rfind("session: ", 0) == 0) {
      auto colon = line.find(": ");
      inside = line.rfind("step ", 0) == 0 && colon != std::string::npos &&
               line.compare(colon + 2, title.size(), title) == 0;
      continue;
    }
    if (inside) result.push_back(line);
  }
  return result;
}

// A load within the throttle window after the cache was emptied: the fetcher answers at once that it is
// too early, and the server receives nothing during the step.
TEST_F(ExampleHostTest, SecondFetchWithinTheThrottleWindowSendsNothing) {
  auto step = stepLines(session().out, "load the dashboard's messages again within the throttle window");
  ASSERT_FALSE(step.empty()) << session().out;
  EXPECT_THAT(step,
              ::testing::Contains(::testing::StartsWith("messages: too early to fetch the dashboard placement again")));
  EXPECT_THAT(step, ::testing::Contains(::testing::StartsWith("server: received nothing during this step")));
  EXPECT_THAT(step, ::testing::Not(::testing::Contains(::testing::StartsWith("server: answered"))));
  EXPECT_THAT(step, ::testing::Not(::testing::Contains(::testing::StartsWith("messages: fetching"))));
}

// Standard Base64, as the bridge's answer scripts carry their JSON.
std::string base64Decoded(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    auto value = alphabet.find(c);
    if (value == std::string::npos) break;
    buffer = buffer << 6 | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

// The message page's call through the bridge: it was loaded from the server in the message window, and
// the answer script the application ran in it calls the page's callback with the request's identifier
// and exactly the JSON the application answered.
TEST_F(ExampleHostTest, MessagePageCallsTheBridgeAndGetsItsAnswer) {
  auto step = stepLines(session().out, "open the message of the messages placement");
  const std::string bridge = "bridge: the page calls JsonRequest; the application answers ";
  auto answered = std::find_if(step.begin(), step.end(),
                               [&](const std::string& line) { return line.rfind(bridge, 0) == 0; });
  ASSERT_NE(answered, step.end()) << session().out;
  const std::string json = answered->substr(bridge.size());
  EXPECT_THAT(json, ::testing::StartsWith(R"({"application":"Mosaicore Example","version":")"));

  const std::string marker = " runs the answer script showAnswer('1', atob('";
  auto script = std::find_if(step.begin(), step.end(), [&](const std::string& line) {
    return line.rfind("page: ", 0) == 0 && line.find(marker) != std::string::npos;
  });
  ASSERT_NE(script, step.end()) << session().out;
  EXPECT_THAT(*script, ::testing::StartsWith("page: http://127.0.0.1:"));
  EXPECT_THAT(*script, ::testing::HasSubstr("/ipm/page?placement=messages runs"));
  EXPECT_THAT(*script, ::testing::EndsWith("'))"));
  EXPECT_EQ(base64Decoded(script->substr(script->find(marker) + marker.size())), json);
  EXPECT_THAT(step, ::testing::Contains(::testing::StartsWith("server: answered GET /ipm/page?placement=messages")));
}

// With a display and the GTK page engine, the message page runs its own script, which calls the bridge;
// the session shows the call as the page posted it and the answer as the page shows it.
TEST(ExampleHostGtkTest, MessagePageRunsInTheRealEngine) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  Outcome outcome = runExample({"--web-engine", "gtk"});
  if (outcome.exitStatus == 1 && outcome.err.find("is not available here") != std::string::npos) {
    GTEST_SKIP() << "the GTK page engine is not built or cannot start";
  }
  ASSERT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
  auto step = stepLines(outcome.out, "open the message of the messages placement");
  EXPECT_THAT(
      step, ::testing::Contains(::testing::StartsWith("bridge: the page calls JsonRequest; the application answers ")));
  EXPECT_THAT(step, ::testing::Contains(std::string("page: its script posts to the \"Korvelium\" channel: ") +
                                        R"({"id":"1","function":"JsonRequest","callback":"showAnswer"})"));
  // What the page made of the answer, read back from the page.
  EXPECT_THAT(step, ::testing::Contains(::testing::StartsWith(
                        "page: the answer's script ran in the page, which shows \"Mosaicore Example ")));
}

// Naming the default engine plays the same session as naming none: the page's call, the answer script in
// the page, and the end of the session.
TEST(ExampleHostEngineTest, TheHeadlessEngineNamedOrNotPlaysTheSessionToItsEnd) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"--web-engine", "headless"}}) {
    SCOPED_TRACE(arguments.empty() ? "no engine named" : "headless named");
    Outcome outcome = runExample(arguments);
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    auto step = stepLines(outcome.out, "open the message of the messages placement");
    EXPECT_THAT(step, ::testing::Contains(
                          ::testing::StartsWith("bridge: the page calls JsonRequest; the application answers ")));
    EXPECT_THAT(step, ::testing::Contains(::testing::HasSubstr(" runs the answer script showAnswer('1', atob('")));
  }
}

// Where no display can be opened, the GTK engine is refused at once: a clear line and a failed status,
// well before the deadline (the content server started before the refusal must stop at once too).
TEST(ExampleHostEngineTest, TheGtkEngineWithoutADisplayExitsAtOnce) {
  const auto started = std::chrono::steady_clock::now();
  Outcome outcome = runExample({"--web-engine", "gtk"}, nullptr, {"DISPLAY", "WAYLAND_DISPLAY"}, 30000);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(outcome.timedOut) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(outcome.err, ::testing::HasSubstr("MosaicoreExample: the gtk web engine is not available here"));
  EXPECT_THAT(outcome.out, ::testing::Not(::testing::HasSubstr("step 1:")));
  EXPECT_LT(took, std::chrono::seconds(20));
}

// The messages' server fails the first fetch: the session says so in the fetch step, with the cause, and
// ends with a failed status at once, not when a later step runs out of time.
struct FailingServerCase {
  std::string name;
  // Sets the server up; answers false when the server is to be down (its port closed before the run).
  std::function<bool(testsupport::LoopbackHTTPServer&)> setUp;
  std::string cause;  // what the step's failure line says after "failed: "
};

class ExampleHostFailingServerTest : public ::testing::TestWithParam<FailingServerCase> {};

TEST_P(ExampleHostFailingServerTest, TheFetchStepFailsAtOnceWithTheCause) {
  const auto& c = GetParam();
  auto server = std::make_unique<testsupport::LoopbackHTTPServer>();
  const std::string base = server->url("");
  if (!c.setUp(*server)) server.reset();
  const auto started = std::chrono::steady_clock::now();
  Outcome outcome = runExample({"--content-url", base});
  ASSERT_FALSE(outcome.timedOut) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
  auto step = stepLines(outcome.out, "fetch the dashboard's messages");
  EXPECT_THAT(step, ::testing::Contains(::testing::AllOf(
                        ::testing::StartsWith("messages: the load of the dashboard placement failed: "),
                        ::testing::HasSubstr(c.cause))))
      << outcome.out;
  EXPECT_THAT(outcome.err, ::testing::HasSubstr("MosaicoreExample: the session failed: step 10 could not fetch the "
                                                "messages of the dashboard placement: "));
  EXPECT_THAT(outcome.err, ::testing::Not(::testing::HasSubstr("did not finish within")));
  EXPECT_THAT(outcome.out, ::testing::Not(::testing::HasSubstr("step 11:")));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

// A failing case is named by its row, not shown as bytes.
void PrintTo(const FailingServerCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Fetch, ExampleHostFailingServerTest,
    ::testing::Values(FailingServerCase{"ServerDown", [](testsupport::LoopbackHTTPServer&) { return false; }, "onnect"},
                      FailingServerCase{"Status500",
                                        [](testsupport::LoopbackHTTPServer& server) {
                                          server.reply("/ipm/content", 500, "oops");
                                          return true;
                                        },
                                        "HTTP status 500"},
                      FailingServerCase{"Junk",
                                        [](testsupport::LoopbackHTTPServer& server) {
                                          server.reply("/ipm/content", 200, "<html>not a content document",
                                                       "text/html");
                                          return true;
                                        },
                                        "IPMErrors.invalidData: "}),
    [](const ::testing::TestParamInfo<FailingServerCase>& info) { return info.param.name; });

// A folder of its own for the child's XDG config folder, with the example's user defaults in it.
class ConfigFolder {
 public:
  // The example's settings file, where it keeps its state (the main bundle's identifier names its folder).
  std::string settingsFile() const { return folder_ / kSettingsFile; }
  void storeContentURL(const std::string& url) const {
    folder_.write(kSettingsFile, R"({"MosaicoreExample.ContentURL": ")" + url + R"("})");
  }
  std::string environment() const { return "XDG_CONFIG_HOME=" + folder_.path(); }

 private:
  static constexpr const char* kSettingsFile = "com.ko.mosaicore.example.MosaicoreExample/UserDefaults.json";
  testsupport::TempFolder folder_{"example-config"};
};

bool askedForContent(const testsupport::LoopbackHTTPServer& server) {
  auto requests = server.requests();
  return std::any_of(requests.begin(), requests.end(),
                     [](const testsupport::RecordedRequest& request) { return request.path == "/ipm/content"; });
}

// The content address: the command line over the stored setting over the built-in server, and the banner
// names the one used and where it came from. (The servers here answer nothing useful: the session stops
// at its first fetch, after the request that shows which server was asked.)
TEST(ExampleHostContentAddressTest, TheCommandLineWinsOverTheStoredSettingWhichWinsOverTheBuiltInServer) {
  ConfigFolder config;
  testsupport::LoopbackHTTPServer stored;
  testsupport::LoopbackHTTPServer named;
  config.storeContentURL(stored.url(""));

  Outcome fromStore = runExample({}, nullptr, {}, kTimeoutMilliseconds, {config.environment()});
  ASSERT_FALSE(fromStore.timedOut);
  EXPECT_THAT(fromStore.out, ::testing::HasSubstr("server: messages come from " + stored.url("") +
                                                  " (the stored setting MosaicoreExample.ContentURL in " +
                                                  config.settingsFile() + ")\n"));
  EXPECT_TRUE(askedForContent(stored)) << fromStore.out << fromStore.err;

  Outcome fromCommandLine = runExample({"--content-url", named.url("")}, nullptr, {}, kTimeoutMilliseconds,
                                       {config.environment()});
  ASSERT_FALSE(fromCommandLine.timedOut);
  EXPECT_THAT(fromCommandLine.out, ::testing::HasSubstr("server: messages come from " + named.url("") +
                                                        " (the command line's --content-url, over the stored setting "
                                                        "MosaicoreExample.ContentURL)\n"));
  EXPECT_TRUE(askedForContent(named)) << fromCommandLine.out << fromCommandLine.err;
  EXPECT_EQ(stored.requests().size(), 1u) << "the stored server was asked again";

  // Without a stored setting, the built-in server, and the run stores nothing.
  ConfigFolder empty;
  Outcome builtIn = runExample({}, nullptr, {}, kTimeoutMilliseconds, {empty.environment()});
  EXPECT_EQ(builtIn.exitStatus, 0) << builtIn.err;
  EXPECT_THAT(builtIn.out, ::testing::ContainsRegex("server: messages come from http://127\\.0\\.0\\.1:[0-9]+ \\(the "
                                                    "built-in content server\\)\n"));
  EXPECT_FALSE(std::filesystem::exists(empty.settingsFile()));
}

struct CommandLineCase {
  std::string name;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string expectedOut;  // a substring of standard output (empty: anything)
  std::string expectedErr;  // a substring of standard error (empty: anything)
};

class ExampleHostCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ExampleHostCommandLineTest, AnswersWithoutPlayingTheSession) {
  const auto& c = GetParam();
  Outcome outcome = runExample(c.arguments);
  ASSERT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.out << outcome.err;
  EXPECT_THAT(outcome.out, ::testing::HasSubstr(c.expectedOut));
  EXPECT_THAT(outcome.err, ::testing::HasSubstr(c.expectedErr));
  EXPECT_THAT(outcome.out, ::testing::Not(::testing::HasSubstr("step 1:")));
}

// A failing case is named by its row, not shown as bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Arguments, ExampleHostCommandLineTest,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, "usage: MosaicoreExample [--help] [--content-url URL]", ""},
        CommandLineCase{"HelpDescribesTheSettingsRoad", {"--help"}, 0, "  settings    the settings screen", ""},
        CommandLineCase{"HelpDescribesTheMessageRoad",
                        {"--help"},
                        0,
                        "within the\n              900-second throttle window sends nothing",
                        ""},
        CommandLineCase{"HelpListsTheOptions",
                        {"--help"},
                        0,
                        "options:\n  -h, --help           print this text and exit\n  --content-url URL    fetch "
                        "messages from the server at URL (its /ipm/content, /ipm/track and\n                       "
                        "/ipm/page) instead of the built-in one\n",
                        ""},
        CommandLineCase{"ShortHelp", {"-h"}, 0, "plays a short session on the main loop", ""},
        CommandLineCase{
            "UnknownOption",
            {"--frobnicate"},
            2,
            "",
            "MosaicoreExample: unknown option '--frobnicate'\nusage: MosaicoreExample [--help] [--content-url URL]"},
        CommandLineCase{"ContentURLWithoutValue", {"--content-url"}, 2, "", "option '--content-url' needs a URL"},
        CommandLineCase{"ContentURLNotWeb",
                        {"--content-url", "file:///etc/passwd"},
                        2,
                        "",
                        "'file:///etc/passwd' is not an http:// or https:// URL"},
        // The first bad argument is reported, also after a valid one.
        CommandLineCase{
            "ArgumentAfterHelp", {"--help", "extra"}, 2, "", "MosaicoreExample: unexpected argument 'extra'"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

// Standard output that takes no lines (a full disk): the run fails and says why, whatever it was asked.
TEST(ExampleHostOutputTest, ExitsNonZeroWhenItCannotWriteItsOutput) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"--help"}}) {
    Outcome outcome = runExample(arguments, "/dev/full");
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 1) << (arguments.empty() ? "session" : arguments[0]) << "\n" << outcome.err;
    EXPECT_THAT(outcome.err, ::testing::HasSubstr("MosaicoreExample: could not write to standard output"));
  }
}

}  // namespace
