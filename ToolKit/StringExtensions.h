#pragma once

// Extensions of text: comparators for lists shown to the user, truncation of texts and paths with a
// replacement mark, trimming, IP-address tests and the normalisation of a domain name the user typed.
//
// Lengths, limits and positions count user-perceived characters (see `Characters.h`); comparison and
// case mapping follow ICU (collation in the process's default locale, case mapping of the root locale).
// Every function may be called from any thread; `normalizedDomain` with resolving blocks it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/AttributedString.h"
#include "Platform/Foundation/Values.h"

namespace toolkit {

// True when `a` sorts before `b` in the user's locale (ICU collation, differences in case and accents
// counting). Equal strings give false.
bool stringLocalizedComparator(std::string_view a, std::string_view b);
// The same ignoring case.
bool stringCaseInsesitiveComparator(std::string_view a, std::string_view b);
// The order of a file browser: case counts only between otherwise equal names, and runs of digits compare
// by their value ("file 9" before "file 10").
bool stringFinderComparator(std::string_view a, std::string_view b);

// Where a text is cut.
enum class TruncationPosition { head, middle, tail };

// `string` unchanged when it has at most `limit` characters; otherwise `limit` characters of it with
// `replacement` in place of those cut away: at the beginning (`head`), in the middle (`middle`, the
// beginning keeping the extra character when the room is odd) or at the end (`tail`). With a limit
// smaller than the replacement (callers keep it at least as long) the result is the replacement alone.
std::string truncated(std::string_view string, std::ptrdiff_t limit, TruncationPosition position,
                      std::string_view replacement);

// `string` read as a "/"-separated path, shortened to whole pieces: `head` keeps the last pieces that fit
// ("/R/Projects/file.txt"), `tail` the first ("/home/me/Documents/R"), `middle` the first and last
// alternately ("/home/me/R/file.txt"). Only the pieces are measured against `limit`, so the result may
// be longer by its separators and the replacement. A path of fewer than two pieces is `truncated`. Where
// every piece fits but the path does not (repeated or trailing separators), `middle` gives the pieces
// joined by single separators.
std::string truncatedPath(std::string_view string, std::ptrdiff_t limit, TruncationPosition position,
                          std::string_view replacement);

// `string` without leading and trailing white space and line breaks (Unicode White_Space).
std::string trimmed(std::string_view string);

// `string` with `attributes` (none when absent).
foundation::AttributedString attributedString(std::string_view string,
                                              const std::optional<foundation::AnyDictionary>& attributes);

// `string` when it has at least one character, else none.
std::optional<std::string> nilOnEmpty(std::string_view string);

// Whether the system's address parser reads the whole of `string` as an IPv4 (dotted quad) or IPv6
// address. Text with an embedded NUL is neither.
bool isIPv4(std::string_view string);
bool isIPv6(std::string_view string);

// The host a user meant by `string`: an IPv4 or IPv6 address as it was typed, else the host of `string`
// read as a URL, or with "http://" in front, in lower case and without surrounding white space. Text of
// only digits and dots is tried only as an IPv4 address, and then text of only hexadecimal digits and
// colons only as an IPv6 address ("cafe" is none). With `tryResolve` the host must also resolve to at
// least one address (a blocking lookup). None for empty text and every failure.
std::optional<std::string> normalizedDomain(std::string_view string, bool tryResolve);

}  // namespace toolkit
