#pragma once

// Small extensions of text shared by models and screens: the SHA-1 digest of a string, version ranges,
// messaging URLs turned into navigation paths, and trimmers that count user-perceived characters.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Values.h"

namespace mosaicore {

// The SHA-1 digest of the UTF-8 bytes of `string`; none when `string` is not valid UTF-8 (its bytes would
// not survive a conversion to text). Any thread.
std::optional<foundation::Data> sha1Data(std::string_view string);

// Compares two version strings the way version numbers read: runs of digits by their numeric value
// ("10.9" < "10.13"), every other character one by one, and a string that is the beginning of a longer
// one as the smaller ("11" < "11.0"). Answers -1, 0 or 1. Any thread.
int compareVersionStrings(std::string_view left, std::string_view right);

// Whether `version` lies between `minVersion` and `maxVersion`, both inclusive and compared with
// `compareVersionStrings`; an empty bound is open. Any thread.
bool isCompatibleFor(std::string_view version, std::string_view minVersion, std::string_view maxVersion);

// The internal navigation path of a messaging URL: for the brand's custom scheme followed by "x/y" it is
// "/x/y" (the text after the scheme's ":/"). None for text in another scheme, and for text in which ":/"
// occurs more than once. Any thread.
std::optional<std::string> ipmNavigationURLToInternalNavigationPath(std::string_view string);

// `string` itself when it has at least one character, else none. Any thread.
std::optional<std::string> nonEmptyOrNil(std::string_view string);

// The first two characters when `string` has three or more, else the whole string. Characters are
// user-perceived characters (grapheme clusters). Any thread.
std::string initials(std::string_view string);

// The first `n` characters when `string` has more than `n`, else the whole string. Characters are
// user-perceived characters. A negative `n` is a programming error. Any thread.
std::string prefix(std::string_view string, std::ptrdiff_t n);

}  // namespace mosaicore
