#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "IPMContent/APIs/Content/IPMViewSizeValidator.h"
#include "ModuleKit/Services/ServiceAccessors.h"
#include "Mosaicore/Implementation/IPM/IPMProviderProtocol.h"
#include "Tests/Mosaicore/IPM/IPMTestSupport.h"

namespace ipmtest {
namespace {

using ipmcontent::IPMViewSizeValidatorOptions;
using mosaicore::IPMProviderError;
using Size = appkit::Size;

TEST(IPMProviderErrorTest, CodesAndEqualityIgnorePayloads) {
  const std::pair<IPMProviderError, std::uint64_t> codes[] = {
      {IPMProviderError::invalidRequest(7), 0x1001}, {IPMProviderError::invalidSize("W:any|H:any", {}, {}), 0x2002},
      {IPMProviderError::canceled(), 0x1000},        {IPMProviderError::cleanupHelper(), 0x1002},
      {IPMProviderError::vpnCollect(), 0x1003},      {IPMProviderError::statsCollect(), 0x1004},
      {IPMProviderError::productCollect(), 0x1005},  {IPMProviderError::blockedByDOR(), 0x1006},
      {IPMProviderError::noContent(), 0x2001},       {IPMProviderError::invalidToaster(), 0x2003},
      {IPMProviderError::silenceMode(), 0x2004},     {IPMProviderError::invalidResponse(), 0x2005},
  };
  for (const auto& [error, code] : codes) {
    EXPECT_EQ(error.errorCode(), code) << error.description();
    const auto bridged = error.nsError();
    EXPECT_EQ(bridged.domain, mosaicore::kIPMProviderErrorDomain);
    EXPECT_EQ(bridged.code, static_cast<std::int64_t>(code));
  }
  EXPECT_EQ(IPMProviderError::invalidRequest(1), IPMProviderError::invalidRequest(2));
  EXPECT_EQ(IPMProviderError::invalidSize("a", {300, 250}, {1, 1}), IPMProviderError::invalidSize("b", {}, {9, 9}));
  EXPECT_NE(IPMProviderError::canceled(), IPMProviderError::noContent());
  EXPECT_EQ(IPMProviderError::invalidSize("W:300.0|H:any", {300, 0}, {200, 50}).description(),
            "invalidSize(W:300.0|H:any, expected 300.0x0.0, provided 200.0x50.0)");
}

TEST(IPMViewSizeValidatorTest, ChecksOnlyTheNamedAxes) {
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  const IPMViewSizeValidatorOptions both{IPMViewSizeValidatorOptions::width, IPMViewSizeValidatorOptions::height};
  const IPMViewSizeValidatorOptions width{IPMViewSizeValidatorOptions::width};
  const IPMViewSizeValidatorOptions height{IPMViewSizeValidatorOptions::height};
  auto exact = [](Size size, IPMViewSizeValidatorOptions options) {
    return std::make_shared<ipmcontent::IPMViewExactSizeValidator>(size, options);
  };
  auto range = [](Size minimum, Size maximum, IPMViewSizeValidatorOptions options) {
    return std::make_shared<ipmcontent::IPMViewRangeSizeValidator>(minimum, maximum, options);
  };
  struct Case {
    const char* name;
    std::shared_ptr<ipmcontent::IPMViewSizeValidator> validator;
    Size size;
    bool accepted;
  };
  const Case cases[] = {
      {"any", std::make_shared<ipmcontent::IPMViewAnySizeValidator>(), {nan, -1}, true},
      {"exact fits", exact({300, 250}, both), {300, 250}, true},
      {"exact width off", exact({300, 250}, both), {301, 250}, false},
      {"exact height unchecked", exact({300, 250}, width), {300, 1}, true},
      {"exact nothing checked", exact({300, 250}, {}), {nan, nan}, true},
      {"range inside", range({100, 50}, {400, 60}, both), {250, 55}, true},
      {"range bounds are inclusive", range({100, 50}, {400, 60}, both), {400, 50}, true},
      {"range above", range({100, 50}, {400, 60}, both), {400.5, 55}, false},
      {"range below", range({100, 50}, {400, 60}, both), {250, 49.9}, false},
      {"range height only takes any width", range({100, 50}, {400, 50}, height), {1e9, 50}, true},
      {"range of one height", range({100, 50}, {400, 50}, height), {250, 50.0001}, false},
      {"range rejects a width that is no number", range({100, 50}, {400, 60}, width), {nan, 55}, false},
      {"range ignores an unchecked number that is none", range({100, 50}, {400, 60}, width), {200, nan}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.validator->isAcceptable(c.size), c.accepted) << c.name;
}

TEST(IPMViewSizeValidatorTest, InfoWritesEachAxisOrAny) {
  const IPMViewSizeValidatorOptions both{IPMViewSizeValidatorOptions::width, IPMViewSizeValidatorOptions::height};
  EXPECT_EQ(both.rawValue, 3);
  EXPECT_EQ(ipmcontent::IPMViewAnySizeValidator().info(), "any");
  EXPECT_EQ(ipmcontent::IPMViewExactSizeValidator({300, 250}, both).info(), "W:300.0|H:250.0");
  EXPECT_EQ(ipmcontent::IPMViewExactSizeValidator({300, 250}, {}).info(), "W:any|H:any");
  EXPECT_EQ(ipmcontent::IPMViewExactSizeValidator({0.1, 250}, IPMViewSizeValidatorOptions::width).info(),
            "W:0.1|H:any");
  EXPECT_EQ(ipmcontent::IPMViewRangeSizeValidator({100, 0}, {400, 0}, IPMViewSizeValidatorOptions::width).info(),
            "W:100.0-400.0|H:any");
  EXPECT_EQ(ipmcontent::IPMViewRangeSizeValidator({0, 12.5}, {0, 1e16}, IPMViewSizeValidatorOptions::height).info(),
            "W:any|H:12.5-1e+16");
}

// Whole numbers are written in fixed notation with one decimal up to where a double stops holding every
// whole number; fractions take the shortest form that reads back.
TEST(IPMViewSizeValidatorTest, InfoWritesNumbersAcrossMagnitudes) {
  struct Case {
    double width;
    const char* info;
  };
  for (const Case& c :
       {Case{0, "W:0.0|H:250.0"}, Case{7, "W:7.0|H:250.0"}, Case{100000, "W:100000.0|H:250.0"},
        Case{1234567, "W:1234567.0|H:250.0"}, Case{1e15, "W:1000000000000000.0|H:250.0"},
        Case{-100000, "W:-100000.0|H:250.0"}, Case{1e16, "W:1e+16|H:250.0"}, Case{123456.5, "W:123456.5|H:250.0"},
        Case{0.1, "W:0.1|H:250.0"}, Case{1e-5, "W:1e-05|H:250.0"}}) {
    const IPMViewSizeValidatorOptions both{IPMViewSizeValidatorOptions::width, IPMViewSizeValidatorOptions::height};
    EXPECT_EQ(ipmcontent::IPMViewExactSizeValidator({c.width, 250}, both).info(), c.info);
  }
  EXPECT_EQ(IPMProviderError::invalidSize("W:any|H:any", {200000, 0}, {1, 2}).description(),
            "invalidSize(W:any|H:any, expected 200000.0x0.0, provided 1.0x2.0)");
}

TEST(IPMProviderLookupTest, AnswersOnlyAConformingProvider) {
  Services services;
  EXPECT_EQ(mosaicore::ipm(services.registry), services.provider);
  EXPECT_FALSE(mosaicore::ipm(std::shared_ptr<modulekit::SharedServicesProtocol>()));
  // Only the bare marker: not the provider the framework calls.
  class Marker final : public modulekit::IPMProviderProtocol {};
  services.registry->register_(std::make_shared<Marker>(), modulekit::ServiceName::IPMProvider);
  EXPECT_FALSE(mosaicore::ipm(services.registry));
  EXPECT_TRUE(modulekit::ipm(services.registry));
  EXPECT_EQ(mosaicore::IPMCampaignCheckResponseHeader::promotedAction, "ipm-promoted-action");
}

}  // namespace
}  // namespace ipmtest
