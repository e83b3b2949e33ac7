#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Number.h"
#include "Tests/Support/TempFolder.h"

namespace {

using foundation::AnyDictionary;
using foundation::Number;
using foundation::UserDefaults;

class UserDefaultsTest : public ::testing::Test {
 protected:
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void writeFile(const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
    std::ofstream(file_) << text;
  }
  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file_).parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempFolder folder_{"defaults"};
  std::string file_ = folder_ / "app/UserDefaults.json";
};

TEST_F(UserDefaultsTest, StoredValuesOverDefaultsAndOnlyTheyArePersisted) {
  auto store = UserDefaults::create(file_);
  store->register_({{"flag", Number(true)}, {"name", std::string("default")}});
  EXPECT_TRUE(store->bool_("flag"));
  EXPECT_EQ(store->string("name"), "default");
  EXPECT_FALSE(std::filesystem::exists(file_)) << "registering must not write";

  store->set(Number(false), "flag");
  store->set(std::vector<std::string>{"/a", "/b"}, "list");
  EXPECT_EQ(store->optionalBool("flag"), false);
  EXPECT_EQ(store->stringArray("list"), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(foundation::parseJSON(read(file_)), nlohmann::json::parse(R"({"flag": false, "list": ["/a", "/b"]})"));

  // A value JSON cannot hold is refused before anything changes.
  EXPECT_THROW(store->set(Number(std::nan("")), "flag"), foundation::JSONError);
  EXPECT_THROW(store->set(std::string("\xff"), "flag"), foundation::JSONError);
  EXPECT_EQ(store->optionalBool("flag"), false);

  // Removing uncovers the default again; a key in neither domain is absent.
  store->removeObject("flag");
  EXPECT_EQ(store->optionalBool("flag"), true);
  EXPECT_FALSE(store->object("missing"));
  EXPECT_FALSE(store->optionalBool("missing"));

  auto reopened = UserDefaults::create(file_);
  EXPECT_FALSE(reopened->object("flag")) << "the registration domain is not persisted";
  EXPECT_FALSE(reopened->object("name"));
  EXPECT_EQ(reopened->stringArray("list"), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"UserDefaults.json"})) << "no temporary file is left";
}

TEST_F(UserDefaultsTest, AKeyThatIsNotUTF8IsRefusedBeforeAnyChange) {
  auto store = UserDefaults::create(file_);
  EXPECT_THROW(store->set(Number(1), "bad\xff"), foundation::JSONError);
  EXPECT_FALSE(store->object("bad\xff"));

  // The store still writes its file afterwards.
  store->set(Number(2), "good");
  auto reopened = UserDefaults::create(file_);
  auto good = reopened->object("good");
  ASSERT_TRUE(good);
  EXPECT_EQ(std::any_cast<Number>(*good).intValue(), 2);
}

TEST_F(UserDefaultsTest, BooleanReadingOfStoredValues) {
  struct Case {
    std::any value;
    bool expected;
    const char* label;
  };
  const Case cases[] = {
      {Number(true), true, "true"},
      {Number(false), false, "false"},
      {Number(0), false, "0"},
      {Number(2), true, "2"},
      {Number(-0.5), true, "-0.5"},
      {Number(0.0), false, "0.0"},
      {std::string("YES"), true, "\"YES\""},
      {std::string("yes"), true, "\"yes\""},
      {std::string("true"), true, "\"true\""},
      {std::string("TRUE"), true, "\"TRUE\""},
      {std::string("NO"), false, "\"NO\""},
      {std::string("false"), false, "\"false\""},
      {std::string("1"), true, "\"1\""},
      {std::string("-3"), true, "\"-3\""},
      {std::string("+07"), true, "\"+07\""},
      {std::string("00"), false, "\"00\""},
      {std::string("1.5"), false, "\"1.5\""},
      {std::string(" 1"), false, "\" 1\""},
      {std::string(""), false, "\"\""},
      {std::vector<std::any>{Number(1)}, false, "[1]"},
      {AnyDictionary{{"a", Number(1)}}, false, "{a: 1}"},
  };
  auto store = UserDefaults::create(file_);
  for (const Case& c : cases) {
    store->set(c.value, "key");
    EXPECT_EQ(store->bool_("key"), c.expected) << c.label;
  }
  EXPECT_FALSE(store->bool_("missing"));
}

// A file that is not a JSON object is set aside with a warning naming the copy; the defaults apply and
// the next change writes a sound file in its place. Every damage keeps its own copy.
TEST_F(UserDefaultsTest, ADamagedFileIsSetAsideWithEveryCopyKept) {
  std::vector<std::string> damaged = {R"({"flag": tru)", R"(["flag"])", "\x01\x02"};
  for (const std::string& contents : damaged) {
    writeFile(contents);
    ::testing::internal::CaptureStderr();
    auto store = UserDefaults::create(file_);
    std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("damaged"), std::string::npos) << warning;
    EXPECT_NE(warning.find(file_ + ".damaged"), std::string::npos) << warning;

    store->register_({{"flag", Number(true)}});
    EXPECT_TRUE(store->bool_("flag")) << contents;
    EXPECT_FALSE(std::filesystem::exists(file_));

    store->set(Number(false), "flag");
    EXPECT_EQ(UserDefaults::create(file_)->optionalBool("flag"), false);
    std::filesystem::remove(file_);
  }
  std::vector<std::string> copies;
  for (const std::string& name : folderEntries()) {
    EXPECT_TRUE(name.starts_with("UserDefaults.json.damaged")) << name;
    copies.push_back(read((std::filesystem::path(file_).parent_path() / name).string()));
  }
  std::sort(copies.begin(), copies.end());
  std::sort(damaged.begin(), damaged.end());
  EXPECT_EQ(copies, damaged);
}

// A writer killed before its rename leaves its temporary file; the next store on the file removes it.
TEST_F(UserDefaultsTest, OpeningRemovesStaleTemporaryFiles) {
  writeFile(R"({"kept": 1})");
  std::ofstream(file_ + ".tmp-Zz9Yy8") << R"({"kept": )";
  auto store = UserDefaults::create(file_);
  EXPECT_EQ(store->integer("kept"), 1);
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"UserDefaults.json"}));
}

// Two threads write their own keys at once: every write reaches the file, which stays whole.
TEST_F(UserDefaultsTest, WritesFromTwoThreadsAllReachTheFile) {
  auto store = UserDefaults::create(file_);
  constexpr int kWrites = 60;
  auto writer = [&](const char* prefix) {
    for (int i = 0; i < kWrites; ++i) {
      store->set(Number(i), prefix + std::to_string(i));
      (void)store->integer(prefix + std::to_string(i / 2));
    }
  };
  std::thread first(writer, "first.");
  std::thread second(writer, "second.");
  first.join();
  second.join();

  auto reopened = UserDefaults::create(file_);
  EXPECT_EQ(reopened->dictionaryRepresentation().size(), 2u * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(reopened->integer("first." + std::to_string(i)), i);
    EXPECT_EQ(reopened->integer("second." + std::to_string(i)), i);
  }
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"UserDefaults.json"}));
}

TEST_F(UserDefaultsTest, TheStandardStoreFollowsTheXDGConfigFolderUnlessATestPointsItElsewhere) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
  std::string path = UserDefaults::standardFilePath();
  if (old) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(path.rfind(folder_.path() + "/", 0), 0u) << path;
  EXPECT_TRUE(path.ends_with("/UserDefaults.json")) << path;

  UserDefaults::resetStandardForTesting(file_);
  auto standard = UserDefaults::standard();
  EXPECT_EQ(standard, UserDefaults::standard());
  EXPECT_EQ(standard->filePath(), file_);
  UserDefaults::resetStandardForTesting(folder_ / "other.json");
  EXPECT_NE(UserDefaults::standard(), standard);
  EXPECT_EQ(UserDefaults::standard()->filePath(), folder_ / "other.json");
  UserDefaults::resetStandardForTesting(std::nullopt);
}

}  // namespace
