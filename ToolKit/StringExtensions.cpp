#include "ToolKit/StringExtensions.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/URL.h"
#include "ToolKit/Characters.h"

namespace toolkit {

namespace {

enum class Collation { localized, caseInsensitive, finder };

// The collators of the default locale for this thread, made again when the default locale changes.
icu::Collator& collator(Collation kind) {
  struct Cache {
    std::string locale;
    std::array<std::unique_ptr<icu::Collator>, 3> collators;
  };
  thread_local Cache cache;
  const icu::Locale& locale = icu::Locale::getDefault();
  if (cache.locale != locale.getName()) {
    cache = Cache{locale.getName(), {}};
  }
  auto& slot = cache.collators[static_cast<std::size_t>(kind)];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !slot) foundation::fatalError("ICU could not create a collator");
    if (kind == Collation::caseInsensitive) slot->setStrength(icu::Collator::SECONDARY);
    if (kind == Collation::finder) slot->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  }
  return *slot;
}

bool ascending(Collation kind, std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult order = collator(kind).compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
                                                      icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())),
                                                      status);
  return U_SUCCESS(status) && order == UCOL_LESS;
}

// A text cut into characters, with `std::string` views of runs of them.
class Characters {
 public:
  explicit Characters(std::string_view text) : text_(text), boundaries_(characterBoundaries(text)) {}

  std::size_t count() const { return boundaries_.size() - 1; }
  // The first `n` characters, clamped to the text.
  std::string_view first(std::size_t n) const { return text_.substr(0, boundaries_[std::min(n, count())]); }
  // The last `n` characters, clamped to the text.
  std::string_view last(std::size_t n) const { return text_.substr(boundaries_[count() - std::min(n, count())]); }

 private:
  std::string_view text_;
  std::vector<std::size_t> boundaries_;
};

std::size_t clampedLimit(std::ptrdiff_t limit) { return limit < 0 ? 0 : static_cast<std::size_t>(limit); }

std::vector<std::string_view> pathPieces(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string truncatedPathHead(const std::vector<std::string_view>& pieces, const std::string& root, std::size_t limit,
                              std::string_view replacement) {
  std::string acc;
  std::size_t accLength = 0;
  for (std::size_t i = pieces.size(); i-- > 0;) {
    std::size_t pieceLength = characterCount(pieces[i]);
    if (pieceLength + accLength > limit) break;
    acc = acc.empty() ? std::string(pieces[i]) : std::string(pieces[i]).append("/").append(acc);
    accLength += pieceLength + (accLength == 0 ? 0 : 1);
    if (i == 0) return acc;
  }
  std::string result = root + std::string(replacement);
  if (!acc.empty()) result += "/" + acc;
  return result;
}

std::string truncatedPathTail(const std::vector<std::string_view>& pieces, const std::string& root, std::size_t limit,
                              std::string_view replacement) {
  std::string res = root;
  std::size_t resLength = characterCount(root);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::size_t pieceLength = characterCount(pieces[i]);
    if (pieceLength + resLength > limit) break;
    res += std::string(pieces[i]) + "/";
    resLength += pieceLength + 1;
    if (i + 1 == pieces.size()) return res;
  }
  return res + std::string(replacement);
}

std::string truncatedPathMiddle(const std::vector<std::string_view>& pieces, const std::string& root, std::size_t limit,
                                std::string_view replacement) {
  std::string left = root;
  std::size_t leftLength = characterCount(root);
  std::string right;
  std::size_t rightLength = 0;
  // `front` and `back` are the next pieces to take from either end; once they cross, every piece is
  // taken and the pieces are joined without a replacement.
  std::size_t front = 0;
  std::size_t back = pieces.size() - 1;
  while (true) {
    if (front > back) return right.empty() ? left : left + right;
    std::size_t frontLength = characterCount(pieces[front]);
    if (leftLength + rightLength + frontLength > limit) break;
    left += std::string(pieces[front]) + "/";
    leftLength += frontLength + 1;
    if (back <= front) return right.empty() ? left.substr(0, left.size() - 1) : left + right;
    std::size_t backLength = characterCount(pieces[back]);
    if (leftLength + rightLength + backLength > limit) break;
    right = right.empty() ? std::string(pieces[back]) : std::string(pieces[back]).append("/").append(right);
    rightLength += backLength + (rightLength == 0 ? 0 : 1);
    ++front;
    --back;
  }
  std::string result = left + std::string(replacement);
  if (!right.empty()) result += "/" + right;
  return result;
}

// Whether every byte of `text` is one of `allowed`.
bool onlyOf(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

std::string lowercased(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string result;
  unicode.toUTF8String(result);
  return result;
}

bool parsesAs(int family, std::string_view string) {
  if (string.find('\0') != std::string_view::npos) return false;
  std::array<unsigned char, sizeof(struct in6_addr)> address{};
  return inet_pton(family, std::string(string).c_str(), address.data()) == 1;
}

bool resolves(const std::string& host) {
  struct addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  bool any = status == 0 && found != nullptr;
  if (found != nullptr) freeaddrinfo(found);
  return any;
}

}  // namespace

bool stringLocalizedComparator(std::string_view a, std::string_view b) { return ascending(Collation::localized, a, b); }

bool stringCaseInsesitiveComparator(std::string_view a, std::string_view b) {
  return ascending(Collation::caseInsensitive, a, b);
}

bool stringFinderComparator(std::string_view a, std::string_view b) { return ascending(Collation::finder, a, b); }

std::string truncated(std::string_view string, std::ptrdiff_t limit, TruncationPosition position,
                      std::string_view replacement) {
  Characters characters(string);
  std::size_t bound = clampedLimit(limit);
  if (characters.count() <= bound) return std::string(string);
  std::size_t replacementLength = characterCount(replacement);
  std::size_t room = bound > replacementLength ? bound - replacementLength : 0;
  std::string result;
  switch (position) {
    case TruncationPosition::head:
      result = std::string(replacement) + std::string(characters.last(room));
      break;
    case TruncationPosition::tail:
      result = std::string(characters.first(room)) + std::string(replacement);
      break;
    case TruncationPosition::middle:
      result = std::string(characters.first((room + 1) / 2)) + std::string(replacement) +
               std::string(characters.last(room / 2));
      break;
  }
  return result;
}

std::string truncatedPath(std::string_view string, std::ptrdiff_t limit, TruncationPosition position,
                          std::string_view replacement) {
  std::size_t bound = clampedLimit(limit);
  if (characterCount(string) <= bound) return std::string(string);
  std::vector<std::string_view> pieces = pathPieces(string);
  if (pieces.size() < 2) return truncated(string, limit, position, replacement);
  std::string root = string.starts_with('/') ? "/" : "";
  switch (position) {
    case TruncationPosition::head:
      return truncatedPathHead(pieces, root, bound, replacement);
    case TruncationPosition::tail:
      return truncatedPathTail(pieces, root, bound, replacement);
    case TruncationPosition::middle:
      return truncatedPathMiddle(pieces, root, bound, replacement);
  }
  return std::string(string);
}

std::string trimmed(std::string_view string) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(string.data());  // NOLINT: the text's bytes
  auto length = static_cast<std::int32_t>(string.size());
  std::int32_t start = 0;
  while (start < length) {
    std::int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  std::int32_t end = length;
  while (end > start) {
    std::int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return std::string(string.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

foundation::AttributedString attributedString(std::string_view string,
                                              const std::optional<foundation::AnyDictionary>& attributes) {
  return foundation::AttributedString(std::string(string), attributes.value_or(foundation::AnyDictionary{}));
}

std::optional<std::string> nilOnEmpty(std::string_view string) {
  if (string.empty()) return std::nullopt;
  return std::string(string);
}

bool isIPv4(std::string_view string) { return parsesAs(AF_INET, string); }

bool isIPv6(std::string_view string) { return parsesAs(AF_INET6, string); }

std::optional<std::string> normalizedDomain(std::string_view string, bool tryResolve) {
  std::string domain = lowercased(trimmed(string));
  if (domain.empty()) return std::nullopt;
  if (onlyOf(domain, "1234567890.")) {
    if (isIPv4(string)) return std::string(string);
    return std::nullopt;
  }
  if (onlyOf(domain, "1234567890abcdef:")) {
    if (isIPv6(string)) return std::string(string);
    return std::nullopt;
  }
  auto hostOf = [](const std::string& text) -> std::optional<std::string> {
    std::optional<foundation::URL> url = foundation::URL::string(text);
    if (!url || !url->host() || url->host()->empty()) return std::nullopt;
    return *url->host();
  };
  std::optional<std::string> candidate = hostOf(domain);
  if (!candidate) candidate = hostOf("http://" + domain);
  if (!candidate) return std::nullopt;
  if (!tryResolve) return candidate;
  if (!resolves(*candidate)) return std::nullopt;
  return candidate;
}

}  // namespace toolkit
