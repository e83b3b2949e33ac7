#include "Mosaicore/Implementation/Extensions/DataExtensions.h"

#include <openssl/evp.h>

#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

namespace {

foundation::Data digest(const foundation::Data& data, const EVP_MD* type, const char* name) {
  foundation::Data result(static_cast<std::size_t>(EVP_MD_get_size(type)), 0);
  unsigned int length = 0;
  // One pass over every byte; an empty buffer is the empty message (a null pointer with length 0 is fine).
  if (EVP_Digest(data.data(), data.size(), result.data(), &length, type, nullptr) != 1 || length != result.size()) {
    // Only an allocation failure or a crypto library without the algorithm gets here.
    foundation::fatalError(std::string("the crypto library could not compute a ") + name + " digest");
  }
  return result;
}

}  // namespace

foundation::Data digestSHA1(const foundation::Data& data) { return digest(data, EVP_sha1(), "SHA-1"); }

std::string sha1(const foundation::Data& data) { return uppercaseHexString(digestSHA1(data)); }

foundation::Data digestSHA256(const foundation::Data& data) { return digest(data, EVP_sha256(), "SHA-256"); }

std::string sha256(const foundation::Data& data) { return uppercaseHexString(digestSHA256(data)); }

std::string uppercaseHexString(const foundation::Data& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace mosaicore
