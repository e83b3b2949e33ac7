#include "Platform/Foundation/BundleManifest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Platform/Foundation/Error.h"

namespace {

using foundation::BundleManifest;

// Manifests come from plug-in folders: the reader is the strict shared one, and a name that the system
// would shorten is no file name.
TEST(BundleManifestTest, RefusesWhatTheSharedReaderRefusesAndNamesWithANul) {
  const std::string deep = R"({"other": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::pair<const char*, std::string> cases[] = {
      {"text after a NUL", std::string(R"({"executable": "libX.so"})") + std::string("\0{}", 3)},
      {"escaped NUL in the executable", R"({"executable": "libX.so\u0000.txt"})"},
      {"nested too deeply", deep},
      {"truncated", "{"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    try {
      (void)BundleManifest::parse(text);
      ADD_FAILURE() << "accepted";
    } catch (const foundation::NSError& error) {
      EXPECT_EQ(error.domain, foundation::kBundleErrorDomain);
      EXPECT_EQ(error.code, static_cast<std::int64_t>(foundation::BundleErrorCode::invalidManifest));
      const std::string description = error.localizedDescription();
      EXPECT_EQ(description.rfind("Invalid bundle manifest: ", 0), 0u) << description;
      // The JSON library's own exception prefix stays out of the message.
      EXPECT_EQ(description.find("[json.exception"), std::string::npos) << description;
    }
  }
  EXPECT_EQ(BundleManifest::parse(R"({"executable": "libX.so"})").executable, "libX.so");
}

}  // namespace
