/*
 * Parses URL references by hand and rebuilds them after a change. `URL::string` first checks all
 * characters and escapes, then cuts the text into views: scheme from the front, fragment and query
 * from the back, then authority, leaving the path. The parts stay percent-encoded; `path` and
 * `lastPathComponent` decode on request. `fileURLWithPath` and `appendingPathComponent` set parts
 * directly and must then call `assemble`, because equality, ordering and hashing look only at
 * `text_`.
 */
#include "Platform/Foundation/URL.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <string>
#include <vector>

namespace foundation {

namespace {

// The ranges are spelled out so that the result does not depend on the locale, and non-ASCII bytes
// fail.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}
// Characters that may stand in a URL reference as they are (besides "%" escapes).
bool isURLCharacter(char c) {
  return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '/' || c == '?' || c == '#' || c == '[' || c == ']' ||
         c == '@';
}

// `c` must have passed `isHex`; anything else yields a meaningless number.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Path characters kept as they are when encoding a path: the unreserved ones (implicit), sub-delimiters,
// ":", "@" and "/".
constexpr std::string_view kPathKeep = "!$&'()*+,;=:@/";

}  // namespace

std::string percentEncode(std::string_view text, std::string_view keep) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (isUnreserved(c) || keep.find(c) != std::string_view::npos) {
      result += c;
    } else {
      // Where `char` is signed, a byte such as 0xC3 is negative and would give a bad index; as
      // unsigned it splits into 12 and 3, giving "%C3".
      auto byte = static_cast<unsigned char>(c);
      result += '%';
      result += kDigits[byte >> 4];
      result += kDigits[byte & 0xF];
    }
  }
  return result;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result += text[i];
      continue;
    }
    // Both digits must lie inside the text: for "%4", `i + 2` is 2 and equals the size, so the
    // result is none.
    if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, which is "/".
    result += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
    i += 2;
  }
  return result;
}

std::optional<URL> URL::string(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Once this loop passes, each "%" has its two hex digits. The delimiters cut at below are not
  // hex digits, so no part can end inside an escape.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
      i += 2;
    } else if (!isURLCharacter(c)) {
      return std::nullopt;
    }
  }

  URL url;
  std::string_view rest = text;

  // Scheme: a letter, then letters, digits, "+", "-" or ".", up to the first ":" that comes before any
  // "/", "?" or "#".
  std::size_t colon = rest.find(':');
  std::size_t firstDelimiter = rest.find_first_of("/?#");
  // In "a/b:c" the colon follows a "/", so there is no scheme; "localhost:8080" reads as scheme
  // "localhost" with path "8080".
  if (colon != std::string_view::npos && (firstDelimiter == std::string_view::npos || colon < firstDelimiter)) {
    std::string_view scheme = rest.substr(0, colon);
    if (scheme.empty() || !isAlpha(scheme[0])) return std::nullopt;
    for (char c : scheme) {
      if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    std::string lowered(scheme);
    for (char& c : lowered) {
      // Schemes compare without regard to case, and `isFileURL` relies on the lower-case form.
      // `text_` keeps the spelling given until `assemble` rebuilds it.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    url.scheme_ = lowered;
    rest.remove_prefix(colon + 1);
  }

  // The fragment goes first because it may hold a "?": "a#b?c" has the fragment "b?c" and no
  // query.
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment_ = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (rest.find_first_of("[]") != std::string_view::npos && !rest.starts_with("//")) return std::nullopt;
  if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
    url.query_ = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    url.authority_ = std::string(authority);
    std::string_view hostPort = authority;
    // User information is dropped from the host but stays in `authority_`, so `assemble` can write
    // it back.
    if (std::size_t at = hostPort.rfind('@'); at != std::string_view::npos) hostPort.remove_prefix(at + 1);
    std::string_view host = hostPort;
    std::string_view port;
    if (hostPort.starts_with('[')) {
      std::size_t close = hostPort.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      // The brackets stay part of the host, as in "[::1]"; the colons inside them are never taken
      // for the port's.
      host = hostPort.substr(0, close + 1);
      std::string_view after = hostPort.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        port = after.substr(1);
      }
    } else {
      if (hostPort.find_first_of("[]") != std::string_view::npos) return std::nullopt;
      if (std::size_t portColon = hostPort.rfind(':'); portColon != std::string_view::npos) {
        host = hostPort.substr(0, portColon);
        port = hostPort.substr(portColon + 1);
      }
    }
    // An empty port, as in "host:", is accepted and leaves `port_` unset.
    if (!port.empty()) {
      int value = 0;
      auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
      // The whole port must be consumed: "80a" stops at the "a" and is refused, as is 65536.
      if (error != std::errc() || end != port.data() + port.size() || value < 0 || value > 65535) return std::nullopt;
      url.port_ = value;
    }
    url.host_ = std::string(host);
  }
  if (rest.find_first_of("[]") != std::string_view::npos) return std::nullopt;
  url.path_ = std::string(rest);
  url.text_ = std::string(text);
  return url;
}

URL URL::fileURLWithPath(std::string_view path) {
  std::string absolute(path);
  if (absolute.empty() || absolute[0] != '/') {
    std::vector<char> buffer(PATH_MAX);
    // If the working directory cannot be read, the path is taken from the root.
    std::string cwd = getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string("/");
    if (absolute.empty()) {
      absolute = cwd;
    } else {
      absolute = cwd + (cwd.ends_with('/') ? "" : "/") + absolute;
    }
  }
  URL url;
  url.scheme_ = "file";
  url.authority_ = "";
  url.host_ = "";
  url.path_ = percentEncode(absolute, kPathKeep);
  url.assemble();
  return url;
}

// Tests whether a part is present, not whether it is empty, so a bare trailing "?" survives. Host
// and port are left out because `authority_` already contains them.
void URL::assemble() {
  std::string text;
  if (scheme_) text += *scheme_ + ":";
  if (authority_) text += "//" + *authority_;
  text += path_;
  if (query_) text += "?" + *query_;
  if (fragment_) text += "#" + *fragment_;
  text_ = std::move(text);
}

std::string URL::path() const {
  std::string decoded = percentDecode(path_).value_or(path_);
  while (decoded.size() > 1 && decoded.ends_with('/')) decoded.pop_back();
  return decoded;
}

URL URL::appendingPathComponent(std::string_view component) const {
  URL result = *this;
  // The component is taken as plain text: "?" becomes "%3F" and cannot start a query, and an
  // already encoded "%20" becomes "%2520".
  std::string encoded = percentEncode(component, kPathKeep);
  std::string path = path_;
  bool baseEndsWithSlash = path.ends_with('/');
  bool componentStartsWithSlash = encoded.starts_with('/');
  if (baseEndsWithSlash && componentStartsWithSlash) {
    encoded.erase(0, 1);
  } else if (!baseEndsWithSlash && !componentStartsWithSlash) {
    // A bare authority ("https://host") gets its path root here too.
    path += '/';
  }
  result.path_ = path + encoded;
  result.assemble();
  return result;
}

std::string URL::lastPathComponent() const {
  std::string decoded = path();
  // Splitting the root at its slash would leave an empty name, so it is returned whole.
  if (decoded == "/") return decoded;
  std::size_t slash = decoded.rfind('/');
  return slash == std::string::npos ? decoded : decoded.substr(slash + 1);
}

}  // namespace foundation
