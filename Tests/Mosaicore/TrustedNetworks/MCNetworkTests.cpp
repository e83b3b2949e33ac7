#include "Mosaicore/Implementation/TrustedNetworks/MCNetwork.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using mosaicore::MCNetwork;

TEST(MCNetworkTest, NamesAndIdsCollapseDuplicates) {
  mosaicore::MCNetworks rows = {
      std::make_shared<const MCNetwork>("1", "Home", true, std::nullopt, false),
      std::make_shared<const MCNetwork>("2", "Home", false, true, false),
      std::make_shared<const MCNetwork>("1", "Office", false, false, true),
  };
  EXPECT_EQ(mosaicore::names(rows), (std::set<std::string>{"Home", "Office"}));
  EXPECT_EQ(mosaicore::ids(rows), (std::set<std::string>{"1", "2"}));
  EXPECT_EQ(mosaicore::names({rows[0], rows[1]}), std::set<std::string>{"Home"});
  EXPECT_TRUE(mosaicore::ids({}).empty());
}

}  // namespace
