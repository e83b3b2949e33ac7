#include "Mosaicore/Implementation/Models/CodableDefault.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>
#include <vector>

#include "Mosaicore/Implementation/Models/ObjectArrayExtensions.h"
#include "Platform/Foundation/Object.h"

namespace {

using mosaicore::CodableDefault;
using mosaicore::CodableDefaultBoolFalse;
using mosaicore::CodableDefaultBoolTrue;

// A record as an application's model declares it: one strict field and two defaulted ones.
struct Settings {
  std::string name;
  CodableDefault<CodableDefaultBoolTrue> notify;
  CodableDefault<CodableDefaultBoolFalse> expert;
};

void from_json(const nlohmann::json& j, Settings& settings) {
  settings.name = foundation::json::requireString(j, "name");
  settings.notify = mosaicore::decode<CodableDefault<CodableDefaultBoolTrue>>(j, "notify");
  settings.expert = mosaicore::decode<CodableDefault<CodableDefaultBoolFalse>>(j, "expert");
}

void to_json(nlohmann::json& j, const Settings& settings) {
  j = nlohmann::json{{"name", settings.name}, {"notify", settings.notify}, {"expert", settings.expert}};
}

Settings decodeSettings(const std::string& text) {
  return foundation::json::get<Settings>(foundation::parseJSON(text));
}

// Missing, null and mistyped values give the field's default; a Boolean is taken as it is. Types are
// strict: numbers and texts are never read as Booleans.
TEST(CodableDefaultTest, DecodingFallsBackToTheDefault) {
  struct Case {
    const char* fields;
    bool notify;
    bool expert;
  };
  const Case cases[] = {
      {"", true, false},
      {R"(,"notify":null,"expert":null)", true, false},
      {R"(,"notify":"no","expert":"yes")", true, false},
      {R"(,"notify":0,"expert":1)", true, false},
      {R"(,"notify":[false],"expert":{"on":true})", true, false},
      {R"(,"notify":false,"expert":true)", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    Settings settings = decodeSettings(std::string(R"({"name":"n")") + c.fields + "}");
    EXPECT_EQ(settings.notify.wrappedValue, c.notify);
    EXPECT_EQ(settings.expert.wrappedValue, c.expert);
  }
}

// Only the record's own faults fail it: a strict field of the wrong type, or a container that is no object.
TEST(CodableDefaultTest, ContainerErrorsPropagate) {
  EXPECT_THROW(decodeSettings(R"({"name":5,"notify":true})"), foundation::JSONError);
  EXPECT_THROW((mosaicore::decode<CodableDefault<CodableDefaultBoolTrue>>(nlohmann::json::array(), "notify")),
               foundation::JSONError);
}

TEST(CodableDefaultTest, EncodesThePlainValueAndRoundTrips) {
  Settings settings{"n", false, true};
  nlohmann::json encoded = settings;
  EXPECT_EQ(encoded, nlohmann::json::parse(R"({"name":"n","notify":false,"expert":true})"));
  Settings decoded = foundation::json::get<Settings>(encoded);
  EXPECT_EQ(decoded.notify, settings.notify);
  EXPECT_EQ(decoded.expert, settings.expert);

  std::unordered_set<CodableDefault<CodableDefaultBoolTrue>> set{true, false, true};
  EXPECT_EQ(set.size(), 2u) << "hashed and compared by the wrapped value alone";
}

struct Item : foundation::Object {
  explicit Item(int value) : value(value) {}
  int value;
  bool operator==(const Item& other) const { return value == other.value; }
};

TEST(ObjectArrayExtensionsTest, RemoveTakesTheFirstIdenticalObjectOnly) {
  auto a = std::make_shared<Item>(1);
  auto b = std::make_shared<Item>(2);
  std::vector<std::shared_ptr<Item>> items{a, b, a};
  mosaicore::remove(items, a);
  EXPECT_EQ(items, (std::vector<std::shared_ptr<Item>>{b, a}));

  mosaicore::remove(items, std::make_shared<Item>(2));
  EXPECT_EQ(items, (std::vector<std::shared_ptr<Item>>{b, a})) << "an equal but distinct object stays";
}

}  // namespace
