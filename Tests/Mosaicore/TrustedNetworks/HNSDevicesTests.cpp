/*
 * Checks how a home-network device gets the name shown for it, and how parameter objects can be
 * read and written by member name. Through the by-name interface enum members travel as numbers
 * and strings as strings, so the tests compare both the names and the exact type held in the
 * std::any.
 */
#include "Mosaicore/Implementation/TrustedNetworks/HNSDevices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Mosaicore/Implementation/TrustedNetworks/HNSParams.h"

namespace {

// Each name is optional, so a case can tell a missing name (nullopt) from one that is present but
// empty.
class FakeDevice final : public koapi::KOAPIHNSDeviceProtocol {
 public:
  FakeDevice(std::optional<std::string> name, std::optional<std::string> vendor, std::optional<std::string> model)
      : name_(std::move(name)), vendor_(std::move(vendor)), model_(std::move(model)) {}
  std::optional<std::string> name() const override { return name_; }
  std::optional<std::string> vendorName() const override { return vendor_; }
  std::optional<std::string> modelName() const override { return model_; }

 private:
  std::optional<std::string> name_, vendor_, model_;
};

TEST(HNSDevicesTest, DisplayNameTakesTheFirstPresentName) {
  using S = std::optional<std::string>;
  struct Case {
    S name, vendor, model;
    std::string shown;
  };
  // The order of preference is name, vendor, model, then a fixed text. Each row after the second
  // takes away one more name, so the next in line has to show.
  const std::vector<Case> cases = {
      {"Printer", "Maker", "P1", "Printer"},
      {"", "Maker", "P1", ""},  // present but empty still wins
      {std::nullopt, "Maker", "P1", "Maker"},
      {std::nullopt, std::nullopt, "P1", "P1"},
      {std::nullopt, std::nullopt, std::nullopt, "Unknown device"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(mosaicore::displayName(FakeDevice(test.name, test.vendor, test.model)), test.shown);
  }
}

TEST(HNSDevicesTest, ParameterObjectsAreReadByName) {
  mosaicore::HNSNetworkDescriptor network("net-1", koapi::KOAPIHNSNetworkTypes::tunnel);
  EXPECT_EQ(network.runtimeMemberNames(), (std::vector<std::string_view>{"networkId", "type"}));
  // any_cast throws if the held type differs, so this also proves that the id is held as a
  // std::string.
  EXPECT_EQ(std::any_cast<std::string>(network.valueForKey("networkId")), "net-1");
  EXPECT_EQ(std::any_cast<foundation::Number>(network.valueForKey("type")), foundation::Number(6));
  // Writing by name goes through to the typed member: number 2 reads back as ethernet, just as
  // tunnel was read as 6 above.
  network.setValueForKey("type", foundation::Number(2));
  EXPECT_EQ(network.type(), koapi::KOAPIHNSNetworkTypes::ethernet);
  // A number that is no case, or something that is not a number, is refused and changes nothing.
  EXPECT_THROW(network.setValueForKey("type", foundation::Number(99)), foundation::NSError);
  // The text spells a valid case, yet it is refused because the member takes a number only.
  EXPECT_THROW(network.setValueForKey("type", std::string("tunnel")), foundation::NSError);
  EXPECT_EQ(network.type(), koapi::KOAPIHNSNetworkTypes::ethernet);

  mosaicore::HNSScanParams params(koapi::KOAPIHNSScope::network, koapi::KOAPIHNSDepths::none,
                                  koapi::KOAPIHNSDepths::standard, koapi::KOAPIHNSDepths::thorough);
  EXPECT_EQ(params.runtimeMemberNames(),
            (std::vector<std::string_view>{"scope", "selfDepth", "gatewayDepth", "othersDepth"}));
  EXPECT_EQ(std::any_cast<foundation::Number>(params.valueForKey("othersDepth")), foundation::Number(3));
  // The setter's selector is "set", the member name with its first letter in upper case, and a
  // colon.
  EXPECT_TRUE(params.respondsToSelector("setGatewayDepth:"));

  mosaicore::HNSConfig config;
  for (auto key : {"allowAutoscan", "fullAutoscan", "bruteforcePasswords"}) {
    EXPECT_FALSE(config.valueForKey(key).has_value()) << key;
  }
  // Setting one member must leave the others unset, so allowAutoscan still reads as nullopt and
  // not as false.
  config.setValueForKey("fullAutoscan", foundation::Number(true));
  EXPECT_EQ(config.fullAutoscan(), std::optional<foundation::Number>(true));
  EXPECT_EQ(config.allowAutoscan(), std::nullopt);
}

}  // namespace
