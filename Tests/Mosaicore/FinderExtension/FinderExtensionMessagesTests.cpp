/*
 * Checks the JSON messages of the Finder extension in both directions: values are encoded to bytes
 * and decoded back, and handwritten texts are decoded to pin down the accepted format. Bad input
 * has to surface as a FinderExtensionError, whose code separates oversized messages from malformed
 * ones. The size limit is checked on both the encoding and the decoding side.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/FinderExtension/FinderExtensionMessageCoding.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace {

using namespace mosaicore;
using foundation::Data;
using Code = FinderExtensionError::Code;

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }
std::string text(const Data& data) { return std::string(data.begin(), data.end()); }

// Answers the error code of a failed decode, or nullopt if the message decoded. An exception of
// another type is not caught and fails the test.
template <class T>
std::optional<Code> decodeFailure(std::string_view message) {
  try {
    (void)decodeFinderExtensionMessage<T>(bytes(message));
  } catch (const FinderExtensionError& error) {
    return error.code();
  }
  return std::nullopt;
}

TEST(FinderExtensionMessagesTest, EveryActionRoundTrips) {
  std::vector<FinderExtensionAction> actions;
  // The two availability flags are always opposite and swap with each action, so mixing up the two
  // fields would break the round trip.
  bool flag = false;
  for (auto identifier : foundation::allCases<FinderExtensionActionIdentifier>()) {
    actions.emplace_back(identifier, flag, !flag);
    flag = !flag;
  }
  EXPECT_EQ(decodeFinderExtensionMessage<std::vector<FinderExtensionAction>>(encodeFinderExtensionMessage(actions)),
            actions);
  // Compares the exact text, which also fixes the key names and their alphabetical order.
  EXPECT_EQ(
      text(encodeFinderExtensionMessage(FinderExtensionAction(FinderExtensionActionIdentifier::scan, true, true))),
      R"({"actionAvailable":true,"identifier":"scan","scannerAvailable":true})");
  // An identifier on its own is a bare JSON string, not an object.
  EXPECT_EQ(decodeFinderExtensionMessage<FinderExtensionActionIdentifier>(bytes(R"("uninstallApp")")),
            FinderExtensionActionIdentifier::uninstallApp);
  std::vector<std::string> items{"/Users/me/a file.txt", "/tmp/\xC3\xA9"};
  EXPECT_EQ(decodeFinderExtensionMessage<std::vector<std::string>>(encodeFinderExtensionMessage(items)), items);
}

TEST(FinderExtensionMessagesTest, AssetsLeaveOutAMissingImage) {
  // A missing image leaves its key out entirely and is not written as null, though the decoder
  // below accepts both forms.
  EXPECT_EQ(text(encodeFinderExtensionMessage(FinderExtensionAssets("Scan"))), R"({"title":"Scan"})");
  FinderExtensionAssets withImage("Scan", "iVBORw0KGgo=");
  EXPECT_EQ(decodeFinderExtensionMessage<FinderExtensionAssets>(encodeFinderExtensionMessage(withImage)), withImage);
  EXPECT_EQ(decodeFinderExtensionMessage<FinderExtensionAssets>(bytes(R"({"title":"T","imageBase64Encoded":null})")),
            FinderExtensionAssets("T"));
  EXPECT_EQ(decodeFinderExtensionMessage<FinderExtensionAssets>(bytes(R"({"title":"T"})")), FinderExtensionAssets("T"));
}

// Messages that must not decode, and the error the other side gets for each.
TEST(FinderExtensionMessagesTest, MalformedMessagesAreRefused) {
  using Action = FinderExtensionAction;
  // "delete" is no known identifier, and "Scan" in the next case fails because names are
  // case-sensitive.
  EXPECT_EQ(decodeFailure<Action>(R"({"identifier":"delete","scannerAvailable":true,"actionAvailable":true})"),
            Code::decodingFailed);
  EXPECT_EQ(decodeFailure<Action>(R"({"identifier":"Scan","scannerAvailable":true,"actionAvailable":true})"),
            Code::decodingFailed);
  // The number 1 is not taken for true.
  EXPECT_EQ(decodeFailure<Action>(R"({"identifier":"scan","scannerAvailable":1,"actionAvailable":true})"),
            Code::decodingFailed);
  EXPECT_EQ(decodeFailure<Action>(R"({"identifier":"scan","scannerAvailable":true})"), Code::decodingFailed);
  // Identifiers travel by name, so a position such as 0 is refused.
  EXPECT_EQ(decodeFailure<Action>(R"({"identifier":0,"scannerAvailable":true,"actionAvailable":true})"),
            Code::decodingFailed);
  EXPECT_EQ(decodeFailure<std::vector<Action>>(R"({"identifier":"scan"})"), Code::decodingFailed);
  // The title is required, while the image may be absent but must be text if it has a value.
  EXPECT_EQ(decodeFailure<FinderExtensionAssets>(R"({"imageBase64Encoded":"x"})"), Code::decodingFailed);
  EXPECT_EQ(decodeFailure<FinderExtensionAssets>(R"({"title":"T","imageBase64Encoded":5})"), Code::decodingFailed);
  EXPECT_EQ(decodeFailure<std::vector<std::string>>(R"(["a", 1])"), Code::decodingFailed);
  EXPECT_EQ(decodeFailure<FinderExtensionAssets>(R"({"title":"T")"), Code::decodingFailed);
  EXPECT_EQ(decodeFailure<FinderExtensionAssets>(""), Code::decodingFailed);
  // The byte FF can never occur in UTF-8, so the text is refused although its JSON structure is
  // complete.
  EXPECT_EQ(decodeFailure<FinderExtensionAssets>("{\"title\":\"\xFF\"}"), Code::decodingFailed);
  // A complete object followed by more content is refused; the decoder must consume the whole
  // message.
  EXPECT_EQ(decodeFailure<FinderExtensionAssets>(R"({"title":"T"} {})"), Code::decodingFailed);
}

TEST(FinderExtensionMessagesTest, MessagesOverOneMebibyteAreRefused) {
  // Builds a one-element array of exactly the given size: two brackets and two quotes take 4
  // bytes, the letters fill the rest. The size must be at least 4.
  auto arrayOf = [](std::size_t size) {
    std::string message = "[\"" + std::string(size - 4, 'a') + "\"]";
    return message;
  };
  // A message of exactly the maximum size is still accepted; one more byte is refused as invalid
  // input, not as a decoding failure.
  auto fits = arrayOf(kFinderExtensionMaximumMessageSize);
  ASSERT_EQ(fits.size(), kFinderExtensionMaximumMessageSize);
  EXPECT_EQ(decodeFinderExtensionMessage<std::vector<std::string>>(bytes(fits)).front().size(), fits.size() - 4);
  EXPECT_EQ(decodeFailure<std::vector<std::string>>(arrayOf(kFinderExtensionMaximumMessageSize + 1)),
            Code::invalidInput);
  // The text alone fills the limit, so its brackets and quotes push the encoded message 4 bytes
  // over.
  try {
    (void)encodeFinderExtensionMessage(std::vector<std::string>{std::string(kFinderExtensionMaximumMessageSize, 'a')});
    // Without this line the test would pass silently if nothing were thrown.
    ADD_FAILURE() << "an oversized message was encoded";
  } catch (const FinderExtensionError& error) {
    EXPECT_EQ(error.code(), Code::encodingFailed);
  }
}

TEST(FinderExtensionMessagesTest, ErrorsByRawValueAndAsNSError) {
  // Raw values run from 0 to 4; the neighbours -1 and 5 give no error object.
  EXPECT_EQ(FinderExtensionError::fromRawValue(4), FinderExtensionError(Code::invalidInput));
  EXPECT_EQ(FinderExtensionError::fromRawValue(0), FinderExtensionError(Code::encodingFailed));
  EXPECT_EQ(FinderExtensionError::fromRawValue(5), std::nullopt);
  EXPECT_EQ(FinderExtensionError::fromRawValue(-1), std::nullopt);
  // The NSError code is the raw value, here 3.
  auto nsError = FinderExtensionError(Code::assetsNotAvailable).nsError();
  EXPECT_EQ(nsError.domain, "Mosaicore.FinderExtensionError");
  EXPECT_EQ(nsError.code, 3);
  // As a message, an error is just its raw number. An unknown number, a fraction or a boolean is
  // refused and not rounded or converted.
  EXPECT_EQ(decodeFinderExtensionMessage<FinderExtensionError>(bytes("2")),
            FinderExtensionError(Code::serviceNotAvailable));
  EXPECT_EQ(decodeFailure<FinderExtensionError>("5"), Code::decodingFailed);
  EXPECT_EQ(decodeFailure<FinderExtensionError>("1.5"), Code::decodingFailed);
  EXPECT_EQ(decodeFailure<FinderExtensionError>("true"), Code::decodingFailed);
}

}  // namespace
