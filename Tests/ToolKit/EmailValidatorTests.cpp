#include "ToolKit/EmailValidator.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using toolkit::EmailValidator;

TEST(EmailValidatorTest, AcceptsAndRejects) {
  struct Case {
    std::string email;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"jane.doe@example.co", true},
      {"a_b%c+d-e.f@sub-domain.example.museum", true},
      {"UPPER@EXAMPLE.ORG", true},
      {"x@a.b.cd", true},
      {"user@" + std::string("example.") + std::string(64, 'a'), true},
      {"user@example." + std::string(65, 'a'), false},
      {"plain.example.com", false},
      {"user@localhost", false},
      {"user@example.c", false},
      {" user@example.com", false},
      {"user@example.com ", false},
      {"user@example.com\n", false},
      {"@example.com", false},
      {"user@.com", false},
      {"user@-..com", true},  // the domain may be points and hyphens only
      {"us er@example.com", false},
      {"user@exa_mple.com", false},
      {"user@example.c0m", false},
      {"user@@example.com", false},
      {"jürgen@example.com", false},
      {"", false},
      {std::string("user\0@example.com", 17), false},
  };
  for (const Case& c : cases) EXPECT_EQ(EmailValidator::sharedValidator()->isValid(c.email), c.valid) << c.email;
}

// Long input is answered (a backtracking matcher that recursed per character would overflow the stack).
TEST(EmailValidatorTest, LongInputIsAnswered) {
  const std::size_t kLength = 300000;
  const auto& validator = EmailValidator::sharedValidator();
  EXPECT_FALSE(validator->isValid(std::string(kLength, 'a')));
  EXPECT_TRUE(validator->isValid(std::string(kLength, 'a') + "@example.com"));
  EXPECT_FALSE(validator->isValid(std::string(kLength, 'a') + "@example"));
  std::string dotted = "user@";
  while (dotted.size() < kLength) dotted += "a.";
  EXPECT_FALSE(validator->isValid(dotted));
  EXPECT_TRUE(validator->isValid(dotted + "ab"));
}

TEST(EmailValidatorTest, SharedValidatorIsOneInstanceForEveryThread) {
  std::vector<const EmailValidator*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      seen[i] = EmailValidator::sharedValidator().get();
      EXPECT_TRUE(seen[i]->isValid("a@b.cd"));
    });
  }
  for (auto& thread : threads) thread.join();
  for (const EmailValidator* validator : seen) EXPECT_EQ(validator, seen[0]);
}

}  // namespace
