#include "KouConfig/KouConfig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/JSON.h"
#include "Tests/KouConfig/KouConfigTestSupport.h"
#include "Tests/Support/TempFolder.h"

namespace {

using kouconfig::KouConfig;
using kouconfig::KouConfigOptions;
using kouconfig::KouConfigSection;
using testsupport::TempFolder;

// The value found, written as JSON ("none" when nothing is found), so that cases compare as text.
std::string describe(const std::optional<std::any>& value) {
  return value ? foundation::toJSON(*value).dump() : "none";
}

const KouConfigSection kEndpoints("endpoints", "endpoints", "endpoints");

TEST(KouConfigTest, AHigherLayerWinsOverTheOnesBelow) {
  TempFolder folder;
  auto local = folder.write("local.conf", R"({"endpoints": {"environment": "int"}})");
  auto drover = folder.write("drover.conf", R"({"endpoints": {"environment": "drover", "timeout": 5}})");
  auto defaults = folder.write("defaults.dfl", R"({"endpoints": {"environment": "prod", "timeout": 1, "retries": 3}})");

  KouConfig all(local, drover, defaults, {});
  EXPECT_EQ(describe(all.load(kEndpoints, "environment")), R"("int")");
  EXPECT_EQ(describe(all.load(kEndpoints, "timeout")), "5");
  EXPECT_EQ(describe(all.load(kEndpoints, "retries")), "3");
  EXPECT_EQ(describe(all.load(kEndpoints, "missing")), "none");

  KouConfig defaultsOnly(std::nullopt, std::nullopt, defaults, {});
  EXPECT_FALSE(defaultsOnly.configData());
  EXPECT_FALSE(defaultsOnly.droverData());
  EXPECT_EQ(describe(defaultsOnly.load(kEndpoints, "environment")), R"("prod")");

  // A layer without a section name is skipped even when its file holds the key.
  EXPECT_EQ(describe(all.load(KouConfigSection(std::nullopt, "endpoints", "endpoints"), "environment")), R"("drover")");
  EXPECT_EQ(describe(all.load(KouConfigSection(std::nullopt, std::nullopt, "endpoints"), "environment")), R"("prod")");
  // The layers may name the section differently.
  auto renamed = folder.write("renamed.conf", R"({"pike": {"environment": "int"}})");
  KouConfig differentNames(renamed, std::nullopt, defaults, {});
  EXPECT_EQ(describe(differentNames.load(KouConfigSection("pike", std::nullopt, "endpoints"), "environment")),
            R"("int")");
}

TEST(KouConfigTest, WalksDottedKeysThroughObjectsAndArrays) {
  TempFolder folder;
  auto defaults = folder.write(
      "defaults.dfl",
      R"({"s": {"list": ["a", "b", {"deep": true}], "n": null, "x": {"y": {"z": 1.5}}}, "": {"odd": 1}})");
  KouConfig config(std::nullopt, std::nullopt, defaults, {});
  const KouConfigSection s(std::nullopt, std::nullopt, "s");
  struct Case {
    std::string key;
    std::string expected;
  };
  const Case cases[] = {
      {"list.1", R"("b")"},
      {"list.+1", R"("b")"},
      {"list.-0", R"("a")"},
      {"list.2.deep", "true"},
      {"list.x", "none"},
      {"list.1x", "none"},
      {"list.-1", "none"},
      {"list.3", "none"},
      {"list.99999999999999999999999", "none"},
      {"list.", R"(["a","b",{"deep":true}])"},  // the empty last piece is dropped
      {"x..y.z.", "1.5"},
      {"x.y.z.w", "none"},  // a number has no members
      {"n", "null"},        // a key whose value is null is found
      {"list.1.more", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(config.load(s, c.key)), c.expected) << c.key;

  // A path without pieces answers the whole layer; an empty section name adds no piece.
  EXPECT_EQ(describe(config.load(KouConfigSection(std::nullopt, std::nullopt, ""), "")),
            R"({"":{"odd":1},"s":{"list":["a","b",{"deep":true}],"n":null,"x":{"y":{"z":1.5}}}})");
  EXPECT_EQ(describe(config.load(KouConfigSection(std::nullopt, std::nullopt, ""), "s.n")), "null");
}

// Files that cannot be used give an empty layer: the lookup falls through to the layers below.
TEST(KouConfigTest, AnUnusableFileIsAnEmptyLayer) {
  TempFolder folder;
  auto defaults = folder.write("defaults.dfl", R"({"endpoints": {"environment": "prod"}})");
  auto unreadable = folder.write("unreadable.conf", R"({"endpoints": {"environment": "int"}})");
  chmod(unreadable.c_str(), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"array at top level", folder.write("array.conf", R"([{"endpoints": {"environment": "int"}}])")},
      {"text at top level", folder.write("text.conf", R"("int")")},
      {"truncated", folder.write("truncated.conf", R"({"endpoints": {"environment": "int")")},
      {"trailing text", folder.write("trailing.conf", R"({"endpoints": {"environment": "int"}} x)")},
      {"empty", folder.write("empty.conf", "")},
      {"not UTF-8", folder.write("binary.conf", "{\"endpoints\": {\"environment\": \"\xFF\"}}")},
      {"missing", folder.path() + "/missing.conf"},
      {"a folder", folder.path()},
      {"unreadable", getuid() == 0 ? folder.path() + "/missing.conf" : unreadable},
      {"text after a NUL", folder.write("nul.conf", std::string(R"({"endpoints": {"environment": "int"}})") +
                                                        std::string("\0 and more", 10))},
      // The system would read "good.conf", the text before the NUL.
      {"a path with a NUL",
       folder.write("good.conf", R"({"endpoints": {"environment": "int"}})") + std::string("\0.x", 3)},
  };
  for (const auto& [name, path] : cases) {
    KouConfig config(path, std::nullopt, defaults, {});
    ASSERT_TRUE(config.configData()) << name;
    EXPECT_TRUE(config.configData()->data.empty()) << name;
    EXPECT_EQ(describe(config.load(kEndpoints, "environment")), R"("prod")") << name;
  }
  KouConfig noDefaults(std::nullopt, std::nullopt, folder.path() + "/missing.dfl", {});
  EXPECT_TRUE(noDefaults.defaultsData().data.empty());
  EXPECT_EQ(describe(noDefaults.load(kEndpoints, "environment")), "none");
}

TEST(KouConfigTest, ScrambledDefaultsAreUnscrambledOnlyWhenTheOptionSaysSo) {
  TempFolder folder;
  const std::string document = R"({"endpoints": {"environment": "int", "padding": ")" + std::string(300, 'p') +
                               R"("}})";
  auto scrambled = folder.write("scrambled.dfl", kouconfigtest::scrambledText(document));
  auto plain = folder.write("plain.dfl", document);

  EXPECT_EQ(describe(KouConfig(std::nullopt, std::nullopt, scrambled, KouConfigOptions::xoredDefaults)
                         .load(kEndpoints, "environment")),
            R"("int")");
  EXPECT_EQ(describe(KouConfig(std::nullopt, std::nullopt, scrambled, {}).load(kEndpoints, "environment")), "none");
  EXPECT_EQ(describe(KouConfig(std::nullopt, std::nullopt, plain, KouConfigOptions::xoredDefaults)
                         .load(kEndpoints, "environment")),
            "none");
  // Only the defaults layer is ever scrambled.
  EXPECT_EQ(describe(KouConfig(plain, std::nullopt, scrambled, KouConfigOptions::xoredDefaults)
                         .load(KouConfigSection("endpoints", std::nullopt, "none"), "environment")),
            R"("int")");
}

TEST(KouConfigTest, ErrorsCompareByCase) {
  using kouconfig::KouConfigErrors;
  EXPECT_EQ(KouConfigErrors::invalidData(), KouConfigErrors::invalidData());
  EXPECT_FALSE(KouConfigErrors::invalidData() == KouConfigErrors::keyNotFound());
}

}  // namespace
