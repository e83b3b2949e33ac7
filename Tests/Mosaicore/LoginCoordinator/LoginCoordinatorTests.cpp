#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/LoginCoordinator/AccountProviding.h"
#include "Mosaicore/Implementation/LoginCoordinator/LoginCoordinator.h"
#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"

namespace {

using namespace mosaicore;
using foundation::NSError;
using foundation::Unit;
using Promise = AccountProviding::Promise;

// An account service that journals each call with its arguments and answers with a promise the test
// settles later.
class TestAccountService : public AccountProviding {
 public:
  std::shared_ptr<toolkit::RxObservable<std::shared_ptr<AccountInfo>>> accountInfo() const override { return info; }

  std::shared_ptr<Promise> login(const std::string& withOneTimeTicket) override {
    return pending("ticket " + withOneTimeTicket);
  }
  std::shared_ptr<Promise> login(const std::string& toAccount, const std::map<std::string, std::string>& tokens,
                                 const std::optional<std::string>& firstName,
                                 const std::optional<std::string>& lastName, bool verified) override {
    std::string line = "tokens " + toAccount;
    for (const auto& [key, value] : tokens) line += " " + key + "=" + value;
    line += " " + firstName.value_or("-") + " " + lastName.value_or("-") + (verified ? " verified" : " unverified");
    return pending(line);
  }
  std::shared_ptr<Promise> login(const std::any& withOpenIDContext, const foundation::URL& loginData) override {
    return pending("openid " + std::any_cast<std::string>(withOpenIDContext) + " " + loginData.absoluteString());
  }
  std::shared_ptr<Promise> login(const std::string& withEmail, const std::string& password) override {
    return pending("email " + withEmail + " " + password);
  }
  std::shared_ptr<Promise> logout() override { return pending("logout"); }

  // Settles the oldest run still waiting.
  void settle(std::optional<NSError> error) {
    auto completion = std::move(waiting.front());
    waiting.erase(waiting.begin());
    completion(error ? Promise::ResultType::failure(*error) : Promise::ResultType::success());
  }

  std::vector<std::string> calls;
  std::vector<Promise::Completion> waiting;
  std::shared_ptr<toolkit::Observable<std::shared_ptr<AccountInfo>>> info =
      toolkit::Observable<std::shared_ptr<AccountInfo>>::create(nullptr, false);

 private:
  std::shared_ptr<Promise> pending(std::string call) {
    calls.push_back(std::move(call));
    return Promise::async([this](Promise::Completion&& completion) { waiting.push_back(std::move(completion)); });
  }
};

class LoginCoordinatorTest : public ::testing::Test {
 protected:
  LoginCoordinatorTest() {
    registry->register_(service, modulekit::ServiceName::AccountProviding);
    registry->register_(std::make_shared<applicationstatustest::FakeApplicationStatus>(),
                        modulekit::ServiceName::ApplicationStatusProviding);
  }

  // Runs `promise` and answers its outcome once it has one ("pending" before).
  static std::shared_ptr<std::string> run(const std::shared_ptr<Promise>& promise) {
    auto outcome = std::make_shared<std::string>("pending");
    promise->finally([outcome](const Promise::ResultType& result) {
      *outcome = result.isSuccess() ? "success" : "failure " + std::to_string(result.error()->code);
    });
    return outcome;
  }

  std::shared_ptr<applicationstatustest::Registry> registry = std::make_shared<applicationstatustest::Registry>();
  std::shared_ptr<TestAccountService> service = std::make_shared<TestAccountService>();
};

// Every login reaches the service at once with its arguments untouched, and settles as the service's does.
TEST_F(LoginCoordinatorTest, LoginsPassArgumentsThroughAndOutcomesBack) {
  LoginCoordinator coordinator(registry);
  EXPECT_EQ(coordinator.account(), service);
  ASSERT_NE(coordinator.appStatus(), nullptr);

  auto email = coordinator.loginToAccount(" me@example.com ", " secret ");
  auto ticket = coordinator.loginToAccount("T-1");
  auto openID = coordinator.loginToAccount(std::any(std::string("ctx")),
                                           *foundation::URL::string("https://id.example/cb?code=1"));
  auto tokens = coordinator.login("acc", {{"rs_access_token", "r"}, {"vpn_bind_token", "v"}}, "Ann", std::nullopt,
                                  true);
  EXPECT_EQ(service->calls, (std::vector<std::string>{"email  me@example.com   secret ", "ticket T-1",
                                                      "openid ctx https://id.example/cb?code=1",
                                                      "tokens acc rs_access_token=r vpn_bind_token=v Ann - verified"}));

  auto emailOutcome = run(email);
  auto ticketOutcome = run(ticket);
  auto openIDOutcome = run(openID);
  auto tokensOutcome = run(tokens);
  EXPECT_EQ(*emailOutcome, "pending");
  service->settle(std::nullopt);
  service->settle(NSError("com.ko.account", 401));
  service->settle(NSError("com.ko.account", 7));
  service->settle(std::nullopt);
  EXPECT_EQ(*emailOutcome, "success");
  EXPECT_EQ(*ticketOutcome, "failure 401");
  EXPECT_EQ(*openIDOutcome, "failure 7");
  EXPECT_EQ(*tokensOutcome, "success");
}

TEST_F(LoginCoordinatorTest, LogoutAsksTheServiceOnEveryRunOnly) {
  LoginCoordinator coordinator(registry);
  auto logout = coordinator.logoutFromAccount();
  EXPECT_TRUE(service->calls.empty());
  auto first = run(logout);
  auto second = run(logout);
  EXPECT_EQ(service->calls, (std::vector<std::string>{"logout", "logout"}));
  service->settle(NSError("com.ko.account", 3));
  service->settle(std::nullopt);
  EXPECT_EQ(*first, "failure 3");
  EXPECT_EQ(*second, "success");
}

TEST(LoginCoordinatorDeathTest, MissingServicesStopTheProcess) {
  auto registry = std::make_shared<applicationstatustest::Registry>();
  registry->register_(std::make_shared<applicationstatustest::FakeApplicationStatus>(),
                      modulekit::ServiceName::ApplicationStatusProviding);
  EXPECT_DEATH(LoginCoordinator{registry}, "no account service");
  auto accountOnly = std::make_shared<applicationstatustest::Registry>();
  accountOnly->register_(std::make_shared<TestAccountService>(), modulekit::ServiceName::AccountProviding);
  EXPECT_DEATH(LoginCoordinator{accountOnly}, "no application status service");
}

class Account : public AccountInfo {
 public:
  Account(std::string email, std::optional<std::string> first, std::optional<std::string> last)
      : email_(std::move(email)), first_(std::move(first)), last_(std::move(last)) {}
  std::string email() const override { return email_; }
  std::optional<std::string> firstName() const override { return first_; }
  std::optional<std::string> lastName() const override { return last_; }

 private:
  std::string email_;
  std::optional<std::string> first_;
  std::optional<std::string> last_;
};

TEST(AccountInfoTest, NamesShownForAnAccount) {
  struct Case {
    const char* email;
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> fullName;
    std::string accountName;
  };
  const std::vector<Case> cases{
      {"ann@example.com", "Ann", "Lee", "Ann Lee", "Ann Lee"},
      {"ann@example.com", "Ann", std::nullopt, "Ann", "Ann"},
      {"ann@example.com", std::nullopt, "Lee", "Lee", "Lee"},
      {"ann@example.com", std::nullopt, std::nullopt, std::nullopt, "ann"},
      // A name of white space only is kept as the full name but not shown.
      {"ann@example.com", " ", std::nullopt, " ", "ann"},
      {"ann@example.com", "\n", "\xE2\x80\x83", "\n \xE2\x80\x83", "ann"},
      // Untrimmed when it holds more than white space.
      {"ann@example.com", " Ann", std::nullopt, " Ann", " Ann"},
      // Names are texts, never templates.
      {"ann@example.com", "%2$@", "%@", "%2$@ %@", "%2$@ %@"},
      {"@@", std::nullopt, std::nullopt, std::nullopt, ""},
      {"", std::nullopt, std::nullopt, std::nullopt, ""},
      {"@ann@example.com", std::nullopt, std::nullopt, std::nullopt, "ann"},
      {"plain", std::nullopt, std::nullopt, std::nullopt, "plain"},
  };
  for (const Case& c : cases) {
    Account account(c.email, c.first, c.last);
    EXPECT_EQ(account.fullName(), c.fullName) << c.email << " " << c.first.value_or("-");
    EXPECT_EQ(account.accountName(), c.accountName) << c.email << " " << c.first.value_or("-");
  }
}

}  // namespace
