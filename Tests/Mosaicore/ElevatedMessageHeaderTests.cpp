/*
 * Checks that the header converts to a JSON object and back, and that input without a textual type
 * is refused.
 */
#include "Mosaicore/Implementation/ElevatedMessageHeader.h"

#include <gtest/gtest.h>

#include "Platform/Foundation/JSON.h"

namespace {

using mosaicore::ElevatedMessageHeader;

TEST(ElevatedMessageHeaderTest, EncodesToAnObjectWithTheOnlyKeyTypeAndReadsBack) {
  nlohmann::json encoded = ElevatedMessageHeader{"x"};
  EXPECT_EQ(encoded, nlohmann::json({{"type", "x"}}));
  EXPECT_EQ(foundation::json::get<ElevatedMessageHeader>(encoded), ElevatedMessageHeader{"x"});

  // Keys the header does not know are left alone, as a keyed decoder does.
  EXPECT_EQ(foundation::json::get<ElevatedMessageHeader>(foundation::parseJSON(R"({"type":"","extra":1})")),
            ElevatedMessageHeader{""});
}

TEST(ElevatedMessageHeaderTest, RejectsDocumentsWithoutATextType) {
  // Each text is valid JSON, so the expected error comes from decoding: the key is missing, its
  // value is a number or null, or the document is no object.
  for (const char* text : {R"({})", R"({"type":1})", R"({"type":null})", R"(["type"])", R"("x")"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(foundation::json::get<ElevatedMessageHeader>(foundation::parseJSON(text)), foundation::JSONError);
  }
}

}  // namespace
