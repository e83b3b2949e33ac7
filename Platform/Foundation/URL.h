#pragma once

// URLs: a parsed reference in the generic syntax (scheme, authority, path, query, fragment), with the
// file-URL and path-component operations the framework uses to name files and web addresses.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace foundation {

// A URL reference held as its text and split into its parts. A value type; usable from any thread.
class URL {
 public:
  // The URL written as `text`, or none when `text` is empty or is not a URL reference: characters outside
  // the URL character set (spaces, control characters, non-ASCII bytes, quotes, angle brackets, braces,
  // backslashes), a malformed percent escape, a malformed scheme or a port that is not a number.
  static std::optional<URL> string(std::string_view text);
  // The file URL of `path` ("file://" and the percent-encoded absolute path). A relative path is taken
  // from the current working directory.
  static URL fileURLWithPath(std::string_view path);

  // The whole text.
  const std::string& absoluteString() const { return text_; }
  // The text shown in log lines and messages: the whole text.
  const std::string& description() const { return text_; }

  // "https", "file", ...; none for a relative reference.
  const std::optional<std::string>& scheme() const { return scheme_; }
  // The host of the authority, none when there is no authority.
  const std::optional<std::string>& host() const { return host_; }
  const std::optional<int>& port() const { return port_; }
  // The path, percent-decoded, without a trailing "/" (except for the root itself).
  std::string path() const;
  // The path as written (percent-encoded).
  const std::string& encodedPath() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  bool isFileURL() const { return scheme_ && *scheme_ == "file"; }

  // This URL with `component` appended to its path after a "/" (percent-encoded as needed; the
  // component may hold several components separated by "/"). A component that begins with "/" is
  // appended, not taken as a new root: "/var/lib" + "/a/b" is "/var/lib/a/b". The query and fragment
  // are kept.
  URL appendingPathComponent(std::string_view component) const;
  // The last component of the path, percent-decoded; empty when the path is empty.
  std::string lastPathComponent() const;

  friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const URL& a, const URL& b) { return a.text_ <=> b.text_; }
  friend std::ostream& operator<<(std::ostream& stream, const URL& url) { return stream << url.text_; }

 private:
  URL() = default;
  // Rebuilds `text_` from the parts.
  void assemble();

  std::string text_;
  std::optional<std::string> scheme_;
  std::optional<std::string> authority_;
  std::optional<std::string> host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Percent-encodes every byte of `text` outside the unreserved characters and `keep`.
std::string percentEncode(std::string_view text, std::string_view keep);
// Decodes percent escapes; none when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace foundation

template <>
struct std::hash<foundation::URL> {
  std::size_t operator()(const foundation::URL& url) const { return std::hash<std::string>{}(url.absoluteString()); }
};
