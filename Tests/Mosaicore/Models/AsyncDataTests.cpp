#include "Mosaicore/Implementation/Models/AsyncData.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace {

using foundation::NSError;
using mosaicore::AsyncData;
using mosaicore::AsyncDataState;

NSError testError(std::int64_t code) { return NSError("Tests", code, {}); }

std::optional<std::int64_t> errorCode(const AsyncData<int>& state) {
  if (!state.error()) return std::nullopt;
  return state.error()->nsError().code;
}

// Each builder, and what it carries over from the value it is called on.
TEST(AsyncDataTest, Builders) {
  struct Case {
    const char* name;
    AsyncData<int> state;
    AsyncDataState status;
    std::optional<int> data;
    std::optional<std::int64_t> error;
  };
  const Case cases[] = {
      {"init", AsyncData<int>(), AsyncDataState::none, std::nullopt, std::nullopt},
      {"none", AsyncData<int>::none(), AsyncDataState::none, std::nullopt, std::nullopt},
      {"freshBusy", AsyncData<int>::freshBusy(), AsyncDataState::busy, std::nullopt, std::nullopt},
      {"empty.busy", AsyncData<int>().busy(), AsyncDataState::busy, std::nullopt, std::nullopt},
      {"done.busy keeps data", AsyncData<int>::done(5).busy(), AsyncDataState::busy, 5, std::nullopt},
      {"fail.busy keeps error", AsyncData<int>::fail(testError(7)).busy(), AsyncDataState::busy, std::nullopt, 7},
      {"done.fail(none)", AsyncData<int>::done(5).fail(std::nullopt), AsyncDataState::fail, std::nullopt, std::nullopt},
      {"fail.done clears error", AsyncData<int>::fail(testError(7)).done(3), AsyncDataState::done, 3, std::nullopt},
      {"done.fail clears data", AsyncData<int>::done(5).fail(testError(8)), AsyncDataState::fail, std::nullopt, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.state.status(), c.status);
    EXPECT_EQ(c.state.data(), c.data);
    EXPECT_EQ(errorCode(c.state), c.error);
  }
}

// A load whose given promise answers from a script of outcomes, one per run.
class ObservableAsyncDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registration_ = data.value->addObserver(toolkit::ObserverRegistrationOptions{},
                                            [this](const AsyncData<int>& state, const AsyncData<int>&) {
                                              std::lock_guard lock(mutex_);
                                              seen_.push_back(state);
                                            });
  }
  void TearDown() override { registration_->dispose(); }

  std::shared_ptr<toolkit::Promise<int, NSError>> scripted(std::vector<std::optional<int>> outcomes) {
    auto script = std::make_shared<std::vector<std::optional<int>>>(std::move(outcomes));
    auto runs = std::make_shared<std::size_t>(0);
    return toolkit::Promise<int, NSError>::sync([script, runs]() -> int {
      auto outcome = (*script)[(*runs)++];
      if (!outcome) throw testError(42);
      return *outcome;
    });
  }

  std::vector<AsyncData<int>> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  mosaicore::ObservableAsyncData<int> data;

 private:
  std::shared_ptr<toolkit::Disposable> registration_;
  std::mutex mutex_;
  std::vector<AsyncData<int>> seen_;
};

TEST_F(ObservableAsyncDataTest, EachRunPublishesBusyThenTheOutcome) {
  auto load = data.promiseLoad(scripted({5, std::nullopt, 9}));
  EXPECT_TRUE(seen().empty()) << "building the promise runs nothing";

  std::vector<bool> outcomes;
  for (int run = 0; run < 3; ++run) {
    load->finally([&](const toolkit::Result<int, NSError>& result) { outcomes.push_back(result.isSuccess()); });
  }
  EXPECT_EQ(outcomes, (std::vector<bool>{true, false, true})) << "the returned promise settles as the given one";

  auto states = seen();
  ASSERT_EQ(states.size(), 6u);
  const AsyncDataState expected[] = {AsyncDataState::busy, AsyncDataState::done, AsyncDataState::busy,
                                     AsyncDataState::fail, AsyncDataState::busy, AsyncDataState::done};
  for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(states[i].status(), expected[i]) << "state " << i;
  EXPECT_EQ(states[2].data(), 5) << "a reload goes on showing the previous data";
  EXPECT_EQ(states[3].data(), std::nullopt) << "a failure clears the data";
  EXPECT_EQ(errorCode(states[3]), 42);
  EXPECT_EQ(errorCode(states[4]), 42) << "the reload after a failure still shows its error";
  EXPECT_EQ(states[5].data(), 9);
  EXPECT_EQ(errorCode(states[5]), std::nullopt) << "a success clears the error";
}

// `load` runs the chain once; copies of the holder publish through the same observable.
TEST_F(ObservableAsyncDataTest, LoadRunsOnceAndCopiesShareTheObservable) {
  auto copy = data;
  copy.load(scripted({7}));
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_EQ(data.value->get().status(), AsyncDataState::done);
  EXPECT_EQ(data.value->get().data(), 7);
}

}  // namespace
