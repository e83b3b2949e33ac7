/*
 * Turns JSON text into nlohmann values, converts those to and from the `std::any` values of this
 * library, writes them back as text, and offers checked access to members for decoders. Parsing is
 * done by `Reader`, whose errors give a byte position and no path. The other failures go through
 * `json::fail`, which adds the path kept in a per-thread stack; `PathScope` objects push a key or
 * index on it and pop it when they leave scope. Numbers that are not finite may be let in by the
 * parser on request, but are refused when writing.
 */
#include "Platform/Foundation/JSON.h"

#include "Platform/Foundation/TypeName.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <system_error>
#include <tuple>
#include <typeinfo>

#include "Platform/Foundation/AnyHashable.h"
#include "Platform/Foundation/Detail/UTF8.h"

namespace foundation {

namespace {

// One step of the path: an index when `isIndex` is set, otherwise a key. The key is a view, so its
// text must outlive the segment.
struct PathSegment {
  std::string_view key;
  std::size_t index = 0;
  bool isIndex = false;
};

// The keys and indices being decoded on this thread, outermost first. Views only: the path is put into
// text only when an error is raised.
thread_local std::vector<PathSegment> tPath;

// nlohmann's messages start with "[json.exception.<kind>.<id>] "; the rest is the useful part.
std::string withoutExceptionPrefix(const char* what) {
  std::string_view text(what);
  if (text.substr(0, 1) == "[") {
    // Text without the bracketed prefix is returned whole.
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

// The document reader: one recursive walk over the text that checks it and builds the value as it goes.
// It accepts what nlohmann's parser accepts (RFC 8259 JSON, a leading UTF-8 byte-order mark, UTF-8 checked
// as RFC 3629 has it, the last of duplicate keys winning), builds the same values (numbers without a fraction
// or an exponent as integers, unsigned when not negative, as doubles when beyond 64 bits), and refuses a NUL
// byte anywhere and nesting deeper than `kJSONMaximumDepth`.
class Reader {
 public:
  Reader(std::string_view text, JSONNumberOverflow overflow)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), overflow_(overflow) {}

  nlohmann::json read() {
    beginDocument();
    return readWhole();
  }

  // See `readJSONArrayElements`: the top-level array's elements are read as `readArray` reads them, each
  // into a value of its own.
  std::optional<nlohmann::json> readElements(const std::function<void(nlohmann::json&)>& element) {
    beginDocument();
    // A top level that is not an array is read as one value and returned; the callback is then
    // never called.
    if (p_ == end_ || *p_ != '[') return readWhole();
    enter(0);
    ++p_;  // '['
    // Each value lives only for its callback, which may move from it, so the whole array is never
    // in memory at once. The callback has already seen the earlier elements when a later one
    // proves malformed.
    readElementsOfArray([&] {
      nlohmann::json value;
      // Depth 1 counts the top-level array, so the nesting limit is the same as in `read`.
      readValue(value, 1);
      element(value);
    });
    endDocument();
    return std::nullopt;
  }

 private:
  using Array = nlohmann::json::array_t;
  using Object = nlohmann::json::object_t;

  // Before the document's value: a byte-order mark and whitespace. After it: nothing but whitespace.
  void beginDocument() noexcept {
    // The mark is skipped by moving the cursor only, so its three bytes still count in reported
    // positions.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    skipWhitespace();
  }
  void endDocument() {
    skipWhitespace();
    if (p_ != end_) fail("unexpected text after the document");
  }
  // The document's value, from the cursor to the end of the text.
  nlohmann::json readWhole() {
    nlohmann::json result;
    readValue(result, 0);
    endDocument();
    return result;
  }

  [[noreturn]] void fail(const char* what) const { failAt(p_, what); }
  [[noreturn]] void failAt(const char* at, const char* what) const {
    std::string message = "invalid JSON: ";
    // This test comes first, so a NUL byte is named as such whatever the reader expected in its
    // place.
    if (at < end_ && *at == '\0') {
      message += "unexpected NUL byte";
    } else if (at == end_) {
      message += std::string("unexpected end of the text (") + what + ")";
    } else {
      message += what;
    }
    // Positions count from 1: in "[1 2]" the reader stops at the 2, at offset 3, and reports byte
    // 4.
    message += " at byte " + std::to_string(at - begin_ + 1);
    throw JSONError(JSONError::Code::invalidDocument, "", std::move(message));
  }

  void skipWhitespace() noexcept {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void enter(std::size_t depth) const {
    // The outermost container has depth 0, so exactly `kJSONMaximumDepth` levels are allowed. The
    // limit also bounds the recursion, and with it the use of the thread's stack.
    if (depth >= kJSONMaximumDepth) {
      throw JSONError(JSONError::Code::invalidDocument, "",
                      "invalid JSON: nested deeper than " + std::to_string(kJSONMaximumDepth) + " levels");
    }
  }

  // Reads the value that starts at the cursor into `out` (null on entry); `depth` counts the arrays and
  // objects around it.
  void readValue(nlohmann::json& out, std::size_t depth) {
    if (p_ == end_) fail("expected a value");
    switch (*p_) {
      case '{':
        enter(depth);
        readObject(out, depth + 1);
        return;
      case '[':
        enter(depth);
        readArray(out, depth + 1);
        return;
      case '"':
        out = readString();
        return;
      case 't':
        readLiteral("true", 4);
        out = true;
        return;
      case 'f':
        readLiteral("false", 5);
        out = false;
        return;
      case 'n':
        readLiteral("null", 4);
        // Nothing is assigned, which is why `out` must be null on entry.
        return;
      default:
        // Any other byte lands here, including a stray ']' or a letter, and `readNumber` reports
        // that a value was expected.
        readNumber(out);
        return;
    }
  }

  void readLiteral(const char* literal, std::size_t length) {
    // The length is tested before the comparison so that it stays inside the text. In "truex" the
    // first four bytes match, and the caller then refuses the x.
    if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, literal, length) != 0) {
      fail("invalid literal");
    }
    p_ += length;
  }

  void readArray(nlohmann::json& out, std::size_t depth) {
    ++p_;  // '['
    out = nlohmann::json::value_t::array;
    Array& array = out.get_ref<Array&>();
    // The reference from `emplace_back` stays valid while the element is read, because this array
    // grows again only after `readValue` returns.
    readElementsOfArray([&] { readValue(array.emplace_back(), depth); });
  }

  // After an array's '[': has `readOne` read each element, up to and including the closing ']'.
  template <typename ReadOne>
  void readElementsOfArray(ReadOne&& readOne) {
    // An empty array is settled here, before any element. In "[1,]" the comma promises another
    // element, so the ']' then fails as a missing value.
    if (closesAtOnce(']')) return;
    do {
      readOne();
    } while (continues(']', "expected ',' or ']'"));
  }

  // After an opening bracket: whether `close` follows at once (and is read).
  bool closesAtOnce(char close) noexcept {
    skipWhitespace();
    if (p_ == end_ || *p_ != close) return false;
    ++p_;
    return true;
  }

  // After an element: whether another follows (a ',' is read) or the container ends (`close` is read).
  bool continues(char close, const char* expected) {
    skipWhitespace();
    if (p_ != end_ && *p_ == ',') {
      ++p_;
      skipWhitespace();
      return true;
    }
    // The bounds test precedes the dereference; `fail` then tells an early end of the text from a
    // wrong byte.
    if (p_ == end_ || *p_ != close) fail(expected);
    ++p_;
    return false;
  }

  void readObject(nlohmann::json& out, std::size_t depth) {
    ++p_;  // '{'
    out = nlohmann::json::value_t::object;
    Object& object = out.get_ref<Object&>();
    if (closesAtOnce('}')) return;
    // Shared by all keys of this object; nested objects have their own, so reading a member's
    // value cannot disturb it.
    std::string escapedKey;
    do {
      if (p_ == end_ || *p_ != '"') fail("expected a key");
      // The view may point into `escapedKey`, so the key is copied into the object before the next
      // turn of the loop reuses that buffer.
      std::string_view key = scanString(escapedKey);
      skipWhitespace();
      if (p_ == end_ || *p_ != ':') fail("expected ':'");
      ++p_;
      skipWhitespace();
      // The last of duplicate keys wins, as in nlohmann's parser.
      auto slot = object.lower_bound(key);
      // `lower_bound` answers both whether the key exists and where it would go, so the insertion
      // needs no second search.
      if (slot == object.end() || slot->first != key) {
        slot = object.emplace_hint(slot, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
      } else {
        // The earlier value is cleared because `readValue` expects null: without this,
        // {"a":1,"a":null} would keep the 1.
        slot->second = nullptr;
      }
      readValue(slot->second, depth);
    } while (continues('}', "expected ',' or '}'"));
  }

  std::string readString() {
    std::string unescaped;
    std::string_view text = scanString(unescaped);
    // Equal addresses mean that the text was built in `unescaped`, which can be returned as it is;
    // otherwise the view lies in the document and is copied.
    if (text.data() == unescaped.data()) return unescaped;
    return std::string(text);
  }

  // Reads the string at the cursor (its opening quote) and answers its text: a view into the document when
  // it has no escapes, else `unescaped`, which then holds it.
  std::string_view scanString(std::string& unescaped) {
    const char* start = ++p_;
    const char* p = p_;
    // Tells whether `unescaped` is in use. Until the first escape nothing is copied, and `start`
    // marks the beginning of the run not yet copied.
    bool escaped = false;
    for (;;) {
      // Plain ASCII runs are the common case.
      while (p != end_ && kPlain[static_cast<unsigned char>(*p)]) ++p;
      if (p == end_) failAt(p, "unterminated string");
      const auto c = static_cast<unsigned char>(*p);
      if (c == '"') break;
      if (c == '\\') {
        if (!escaped) {
          // `assign` rather than `append`, since the buffer may still hold an earlier key. For
          // ab\ncd it takes "ab", the escape adds a line feed, and the final append adds "cd".
          unescaped.assign(start, p);
          escaped = true;
        } else {
          unescaped.append(start, p);
        }
        p = readEscape(p, unescaped);
        start = p;
        continue;
      }
      if (c < 0x20) failAt(p, "control character in a string (it must be escaped)");
      p = skipUTF8(p);
    }
    // The shared cursor moves past the closing quote only when the whole string is sound; until
    // then the work is done on `p`.
    p_ = p + 1;
    if (!escaped) return std::string_view(start, static_cast<std::size_t>(p - start));
    unescaped.append(start, p);
    return unescaped;
  }

  // Checks the multi-byte UTF-8 sequence at `p`; answers the byte after it.
  const char* skipUTF8(const char* p) const {
    const auto c = static_cast<unsigned char>(p[0]);
    auto continuation = [&](std::ptrdiff_t index, unsigned char low, unsigned char high) {
      // A sequence cut short by the end of the text is reported as an unterminated string, at the
      // end.
      if (end_ - p <= index) failAt(end_, "unterminated string");
      const auto b = static_cast<unsigned char>(p[index]);
      if (b < low || b > high) failAt(p, "invalid UTF-8 byte in a string");
    };
    // The bytes 0xC0 and 0xC1 could only start overlong forms of ASCII, so they match no range and
    // reach the failure at the bottom.
    if (c >= 0xC2 && c <= 0xDF) {
      continuation(1, 0x80, 0xBF);
      return p + 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
      // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
      // would encode a surrogate.
      continuation(1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF);
      continuation(2, 0x80, 0xBF);
      return p + 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      // After 0xF0 a second byte below 0x90 would be an overlong form; after 0xF4 one above 0x8F
      // would pass U+10FFFF, the last code point.
      continuation(1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF);
      continuation(2, 0x80, 0xBF);
      continuation(3, 0x80, 0xBF);
      return p + 4;
    }
    failAt(p, "invalid UTF-8 byte in a string");
  }

  // Reads the escape at `p` (its backslash) onto `out`; answers the byte after it.
  const char* readEscape(const char* p, std::string& out) const {
    if (end_ - p < 2) failAt(end_, "unterminated string");
    switch (p[1]) {
      case '"':
        out += '"';
        return p + 2;
      case '\\':
        out += '\\';
        return p + 2;
      case '/':
        out += '/';
        return p + 2;
      case 'b':
        out += '\b';
        return p + 2;
      case 'f':
        out += '\f';
        return p + 2;
      case 'n':
        out += '\n';
        return p + 2;
      case 'r':
        out += '\r';
        return p + 2;
      case 't':
        out += '\t';
        return p + 2;
      case 'u':
        break;
      default:
        failAt(p, "invalid escape in a string");
    }
    // The digits start after the backslash and the u, so the escape takes six bytes in all.
    std::uint32_t code = hex4(p + 2);
    const char* next = p + 6;
    // A low surrogate is consumed together with the high one before it, so meeting one here means
    // that it stands alone.
    if (code >= 0xDC00 && code <= 0xDFFF) failAt(p, "a low surrogate must follow a high surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (end_ - next < 6 || next[0] != '\\' || next[1] != 'u')
        failAt(p, "a high surrogate must be followed by a low surrogate");
      std::uint32_t low = hex4(next + 2);
      if (low < 0xDC00 || low > 0xDFFF) failAt(p, "a high surrogate must be followed by a low surrogate");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      next += 6;
    }
    detail::appendUTF8(out, static_cast<char32_t>(code));
    return next;
  }

  // The four hexadecimal digits at `p`.
  std::uint32_t hex4(const char* p) const {
    if (end_ - p < 4) failAt(end_, "unterminated string");
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = p[i];
      std::uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        failAt(p + i, "invalid \\u escape in a string");
      }
      // Each digit shifts the earlier ones up by four bits: 00e9 runs through 0, 0, 14 and ends at
      // 14 * 16 + 9 = 233.
      code = code * 16 + digit;
    }
    return code;
  }

  static bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

  void readNumber(nlohmann::json& out) {
    const char* start = p_;
    const char* p = p_;
    const bool negative = p != end_ && *p == '-';
    if (negative) ++p;
    if (p == end_ || !isDigit(*p)) failAt(p, negative ? "expected a digit after '-'" : "expected a value");
    // Integer digits, summed while they fit.
    std::uint64_t magnitude = 0;
    bool fits = true;
    const char* integerDigits = p;
    // A leading zero stands alone: in "012" the number ends after the 0, and the caller refuses
    // the 1 that follows.
    if (*p == '0') {
      ++p;
    } else {
      for (; p != end_ && isDigit(*p); ++p) {
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        // Tested before multiplying, as the sum would wrap. With 1844674407370955161 gathered, a
        // digit 5 just reaches the 64-bit maximum and a 6 does not fit. The scan goes on
        // regardless, to find the end of the number.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) fits = false;
        magnitude = magnitude * 10 + digit;
      }
    }
    const char* integerEnd = p;
    bool isFloat = false;
    if (p != end_ && *p == '.') {
      isFloat = true;
      ++p;
      if (p == end_ || !isDigit(*p)) failAt(p, "expected a digit after '.'");
      while (p != end_ && isDigit(*p)) ++p;
    }
    if (p != end_ && (*p == 'e' || *p == 'E')) {
      isFloat = true;
      ++p;
      if (p != end_ && (*p == '+' || *p == '-')) ++p;
      if (p == end_ || !isDigit(*p)) failAt(p, "expected a digit in the exponent");
      while (p != end_ && isDigit(*p)) ++p;
    }
    p_ = p;
    // A fraction or an exponent makes a double even of a whole value: 3 is an integer, but 3.0 and
    // 3e0 are doubles. "-0" has neither and becomes the integer 0.
    if (!isFloat && fits) {
      if (!negative) {
        out = static_cast<nlohmann::json::number_unsigned_t>(magnitude);
        return;
      }
      if (magnitude <= std::uint64_t{1} << 63) {
        // The magnitude 2^63 is a case of its own: it has no positive signed form to negate, yet
        // its negative is the signed minimum. Larger negative magnitudes go on to become doubles.
        out = static_cast<nlohmann::json::number_integer_t>(magnitude == std::uint64_t{1} << 63
                                                                ? std::numeric_limits<std::int64_t>::min()
                                                                : -static_cast<std::int64_t>(magnitude));
        return;
      }
    }
    double value = 0;
    // The token, with its minus sign, has already been checked against the JSON grammar.
    // `from_chars` ignores the locale, so the decimal point is always a dot.
    auto [end, error] = std::from_chars(start, p, value);
    if (error == std::errc::result_out_of_range) {
      // `from_chars` gives the same error for too large and too small and leaves `value` unset, so
      // the text itself must decide which it was.
      if (!beyondDouble(integerDigits, integerEnd, p)) {
        value = negative ? -0.0 : 0.0;  // below the smallest double: zero, as strtod has it
      } else if (overflow_ == JSONNumberOverflow::keepAsInfinity) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      } else {
        // The temporary string lives until the end of the full expression, and `failAt` copies it
        // into the message before throwing.
        failAt(start, ("number " + std::string(start, p) + " is beyond the range of a double").c_str());
      }
    } else if (error != std::errc() || end != p) {
      failAt(start, "invalid number");
    }
    out = value;
  }

  // Whether the number (its integer digits [digits, integerEnd), its end `end`) that does not fit a double
  // is too large rather than too small: whether its decimal exponent is positive.
  static bool beyondDouble(const char* digits, const char* integerEnd, const char* end) {
    std::int64_t exponent = 0;  // of the leading non-zero digit
    if (!(integerEnd - digits == 1 && *digits == '0')) {
      // With non-zero leading digits the exponent is one less than their count: 123 is 1.23e2, so
      // 2.
      exponent = integerEnd - digits - 1;
    } else {
      const char* p = integerEnd;
      if (p != end && *p == '.') {
        ++p;
        while (p != end && *p == '0') ++p, --exponent;
        // One more step for the leading non-zero digit itself: 0.00012 has three zeros after the
        // point, giving -3 and then -4.
        --exponent;
      }
    }
    const char* e = integerEnd;
    while (e != end && *e != 'e' && *e != 'E') ++e;
    if (e != end) {
      ++e;
      bool negative = *e == '-';
      if (*e == '+' || *e == '-') ++e;
      std::int64_t written = 0;
      // The cap keeps an exponent of any length from overflowing, and is still far beyond the
      // range of a double.
      for (; e != end; ++e) written = std::min<std::int64_t>(written * 10 + (*e - '0'), 1'000'000'000);
      exponent += negative ? -written : written;
    }
    // For 0.00012e400 the sum is -4 + 400 = 396, too large; for 123e-400 it is 2 - 400 = -398, too
    // small. Numbers near 1 never get here, so the sign suffices.
    return exponent > 0;
  }

  // Bytes that stand for themselves in a string: printable ASCII but the quote and the backslash.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> table{};
    // Bytes from 0x80 up stay false, so they leave the fast loop and are checked by `skipUTF8`.
    for (int c = 0x20; c < 0x80; ++c) table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return table;
  }();

  // Kept to compute positions in messages; only `p_` moves. All three pointers aim into the
  // caller's text, which must outlive the reader.
  const char* begin_;
  const char* p_;
  const char* end_;
  JSONNumberOverflow overflow_;
};

// Walks the whole tree before it is written, because nlohmann's `dump` writes infinities and NaN
// as null without complaint. The scopes let the error name the exact element.
void checkFinite(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_float:
      if (!std::isfinite(value.get<double>())) {
        json::fail(JSONError::Code::unrepresentable,
                   "the number " + Number(value.get<double>()).stringValue() + " cannot be written as JSON");
      }
      break;
    case nlohmann::json::value_t::array:
      for (std::size_t i = 0; i < value.size(); ++i) {
        json::PathScope scope(i);
        checkFinite(value[i]);
      }
      break;
    case nlohmann::json::value_t::object:
      for (const auto& [key, member] : value.items()) {
        json::PathScope scope(key);
        checkFinite(member);
      }
      break;
    default:
      break;
  }
}

nlohmann::json numberToJSON(const Number& number) {
  // The kind decides the JSON type, so a Boolean is written as true or false rather than 1 or 0,
  // and integers keep their full 64 bits.
  switch (number.kind()) {
    case Number::Kind::boolean:
      return number.boolValue();
    case Number::Kind::int64:
      return number.int64Value();
    case Number::Kind::uint64:
      return number.uint64Value();
    case Number::Kind::double_:
      break;
  }
  double d = number.doubleValue();
  if (!std::isfinite(d)) {
    json::fail(JSONError::Code::unrepresentable, "the number " + number.stringValue() + " cannot be written as JSON");
  }
  return d;
}

template <class T>
bool tryNumber(const std::any& value, nlohmann::json& out) {
  // `any_cast` matches the exact type and never converts, so each C++ number type needs its own
  // try.
  if (const T* v = std::any_cast<T>(&value)) {
    out = numberToJSON(Number(*v));
    return true;
  }
  return false;
}

}  // namespace

// Errors of the parser have no path and show the message alone; others read like "items[2].id:
// missing required key".
std::string JSONError::description() const { return path_.empty() ? message_ : path_ + ": " + message_; }

NSError JSONError::nsError() const {
  return NSError(kJSONErrorDomain, static_cast<std::int64_t>(code_), {{NSLocalizedDescriptionKey, description()}});
}

nlohmann::json parseJSON(std::string_view text) { return Reader(text, JSONNumberOverflow::refuseDocument).read(); }

nlohmann::json parseJSON(std::string_view text, JSONNumberOverflow overflow) { return Reader(text, overflow).read(); }

std::optional<nlohmann::json> readJSONArrayElements(std::string_view text, JSONNumberOverflow overflow,
                                                    const std::function<void(nlohmann::json&)>& element) {
  return Reader(text, overflow).readElements(element);
}

nlohmann::json parseJSONContainer(std::string_view text) {
  nlohmann::json value = parseJSON(text);
  // A lone number, string, Boolean or null is valid JSON and passes the parser, but is refused
  // here.
  if (!value.is_object() && !value.is_array()) {
    throw JSONError(JSONError::Code::invalidDocument, "",
                    "invalid JSON: the top level must be an object or an array, found " + json::kindName(value));
  }
  return value;
}

std::string serializeJSON(const nlohmann::json& value, int indent) {
  // Must run before `dump`, which would otherwise hide a number that is not finite.
  checkFinite(value);
  try {
    // Strict handling throws on a string that is not valid UTF-8, which the handler below turns
    // into a `JSONError`. Other characters are written as UTF-8, not escaped, and a negative
    // `indent` gives one compact line.
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& error) {
    json::fail(JSONError::Code::unrepresentable, withoutExceptionPrefix(error.what()));
  }
}

std::any toAny(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return Null{};
    case Type::boolean:
      return Number(value.get<bool>());
    case Type::number_integer:
      // Signed and unsigned integers are converted apart, so values above the signed maximum
      // survive.
      return Number(value.get<std::int64_t>());
    case Type::number_unsigned:
      return Number(value.get<std::uint64_t>());
    case Type::number_float:
      return Number(value.get<double>());
    case Type::string:
      return value.get<std::string>();
    case Type::object:
      return toAnyDictionary(value);
    case Type::array: {
      std::vector<std::any> result;
      result.reserve(value.size());
      for (const auto& element : value) result.push_back(toAny(element));
      return result;
    }
    case Type::binary: {
      const auto& bytes = value.get_binary();
      return Data(bytes.begin(), bytes.end());
    }
    case Type::discarded:
      break;
  }
  // Only a discarded value, which nlohmann uses for a failed parse, gets here; the answer is an
  // empty `std::any`, unlike the `Null` of a JSON null.
  return {};
}

AnyDictionary toAnyDictionary(const nlohmann::json& value) {
  if (!value.is_object())
    json::fail(JSONError::Code::typeMismatch, "expected an object, found " + json::kindName(value));
  AnyDictionary result;
  for (const auto& [key, member] : value.items()) result.emplace(key, toAny(member));
  return result;
}

nlohmann::json toJSON(const AnyDictionary& dictionary) {
  nlohmann::json result = nlohmann::json::object();
  for (const auto& [key, member] : dictionary) {
    // Names the member for errors raised while it is converted; the key belongs to `dictionary`,
    // which outlives the scope.
    json::PathScope scope(key);
    result[key] = toJSON(member);
  }
  return result;
}

nlohmann::json toJSON(const std::any& value) {
  // An empty `std::any` and a `Null` both become JSON null.
  if (!value.has_value() || value.type() == typeid(Null)) return nullptr;
  nlohmann::json number;
  // `long` and `long long` are distinct types even where they have the same size, so both are
  // listed. The chain stops at the first match, which has already filled `number`.
  if (tryNumber<Number>(value, number) || tryNumber<bool>(value, number) || tryNumber<int>(value, number) ||
      tryNumber<unsigned>(value, number) || tryNumber<long>(value, number) || tryNumber<unsigned long>(value, number) ||
      tryNumber<long long>(value, number) || tryNumber<unsigned long long>(value, number) ||
      tryNumber<short>(value, number) || tryNumber<unsigned short>(value, number) ||
      tryNumber<signed char>(value, number) || tryNumber<unsigned char>(value, number) ||
      tryNumber<double>(value, number) || tryNumber<float>(value, number)) {
    return number;
  }
  if (const auto* text = std::any_cast<std::string>(&value)) return *text;
  if (const auto* text = std::any_cast<std::string_view>(&value)) return std::string(*text);
  if (const auto* text = std::any_cast<const char*>(&value)) {
    // A null pointer becomes JSON null; building a string from it would be undefined.
    if (*text == nullptr) return nullptr;
    return std::string(*text);
  }
  if (const auto* dictionary = std::any_cast<AnyDictionary>(&value)) return toJSON(*dictionary);
  if (const auto* array = std::any_cast<std::vector<std::any>>(&value)) {
    nlohmann::json result = nlohmann::json::array();
    for (std::size_t i = 0; i < array->size(); ++i) {
      json::PathScope scope(i);
      result.push_back(toJSON((*array)[i]));
    }
    return result;
  }
  if (const auto* strings = std::any_cast<std::vector<std::string>>(&value)) return *strings;
  if (const auto* userInfo = std::any_cast<UserInfo>(&value)) {
    nlohmann::json result = nlohmann::json::object();
    for (const auto& [key, member] : *userInfo) {
      // The keys of a `UserInfo` may be of other types, but JSON has only string keys, so any
      // other key fails the whole conversion instead of being skipped.
      const auto* text = key.as<std::string>();
      if (text == nullptr) {
        json::fail(JSONError::Code::unrepresentable,
                   "a key of type " + demangledTypeName(key.type().name()) + " cannot be written as JSON");
      }
      json::PathScope scope(*text);
      result[*text] = toJSON(member);
    }
    return result;
  }
  if (const auto* j = std::any_cast<nlohmann::json>(&value)) {
    // A ready JSON value may still hold an infinity, for example from a document parsed with
    // `keepAsInfinity`.
    checkFinite(*j);
    return *j;
  }
  json::fail(JSONError::Code::unrepresentable,
             "a value of type " + demangledTypeName(value.type()) + " cannot be written as JSON");
}

namespace json {

// Only a view is stored, so the key's text must outlive the scope.
PathScope::PathScope(std::string_view key) { tPath.push_back(PathSegment{key, 0, false}); }
PathScope::PathScope(std::size_t index) { tPath.push_back(PathSegment{{}, index, true}); }
// Removes the last segment, so scopes must end in the reverse order of their creation and on the
// same thread, as local variables do. They also end when an exception passes through.
PathScope::~PathScope() { tPath.pop_back(); }

std::string currentPath() {
  std::string path;
  // The segments key "items", index 2 and key "id" give "items[2].id"; a leading index gets no dot
  // before it.
  for (const auto& segment : tPath) {
    if (segment.isIndex) {
      path += '[';
      path += std::to_string(segment.index);
      path += ']';
    } else {
      if (!path.empty()) path += '.';
      path += segment.key;
    }
  }
  return path;
}

// The path is put into text before the throw; unwinding then destroys the scopes that hold it.
void fail(JSONError::Code code, std::string message) { throw JSONError(code, currentPath(), std::move(message)); }

std::string kindName(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return std::string("a Boolean (") + (value.get<bool>() ? "true" : "false") + ")";
    case Type::number_integer:
    case Type::number_unsigned:
      return "an integer (" + value.dump() + ")";
    case Type::number_float:
      return "a number (" + Number(value.get<double>()).stringValue() + ")";
    case Type::string:
      return "a string";
    case Type::object:
      return "an object";
    case Type::array:
      return "an array";
    case Type::binary:
      return "binary data";
    case Type::discarded:
      break;
  }
  return "an invalid value";
}

const nlohmann::json* find(const nlohmann::json& object, std::string_view key) {
  // Raised without a scope for `key`, because the fault lies with the container, which the current
  // path already names.
  if (!object.is_object()) fail(JSONError::Code::typeMismatch, "expected an object, found " + kindName(object));
  auto it = object.find(key);
  // A member that is present but null gives a pointer to a null value, not a null pointer. The
  // pointer aims into `object`.
  return it == object.end() ? nullptr : &*it;
}

const nlohmann::json& require(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* member = find(object, key);
  if (member == nullptr) {
    // Opened only for the error, so that the path ends with the missing key.
    PathScope scope(key);
    fail(JSONError::Code::missingKey, "missing required key");
  }
  return *member;
}

namespace {

// The member `key` of `object` when it is of the kind `isKind` tests (`kind` names it in the error);
// null when it is absent or null and not `required`.
const nlohmann::json* memberOfKind(const nlohmann::json& object, std::string_view key,
                                   bool (nlohmann::json::*isKind)() const noexcept, const char* kind, bool required) {
  // When required, an absent member has already thrown in `require`, so `member` is not null at
  // the kind test below.
  const nlohmann::json* member = required ? &require(object, key) : find(object, key);
  // Null counts as absent for an optional member only; a required one that is null goes on to fail
  // as a type mismatch.
  if (!required && (member == nullptr || member->is_null())) return nullptr;
  if (!(member->*isKind)()) {
    PathScope scope(key);
    fail(JSONError::Code::typeMismatch, std::string("expected ") + kind + ", found " + kindName(*member));
  }
  return member;
}

}  // namespace

const nlohmann::json& requireObject(const nlohmann::json& object, std::string_view key) {
  return *memberOfKind(object, key, &nlohmann::json::is_object, "an object", true);
}

const nlohmann::json* optionalObject(const nlohmann::json& object, std::string_view key) {
  return memberOfKind(object, key, &nlohmann::json::is_object, "an object", false);
}

const nlohmann::json& requireArray(const nlohmann::json& object, std::string_view key) {
  return *memberOfKind(object, key, &nlohmann::json::is_array, "an array", true);
}

const nlohmann::json* optionalArray(const nlohmann::json& object, std::string_view key) {
  return memberOfKind(object, key, &nlohmann::json::is_array, "an array", false);
}

namespace detail {

IntegerValue requireInteger(const nlohmann::json& value, std::int64_t minimum, std::uint64_t maximum) {
  // `fail` throws, so no case goes on past a call of this. For a range of one unsigned byte the
  // message reads "expected an integer in [0, 255], found 300".
  auto outOfRange = [&] {
    fail(JSONError::Code::valueOutOfRange, "expected an integer in [" + std::to_string(minimum) + ", " +
                                               std::to_string(maximum) + "], found " + value.dump());
  };
  switch (value.type()) {
    case nlohmann::json::value_t::number_unsigned: {
      auto u = value.get<std::uint64_t>();
      // The minimum needs no test, being zero or negative for every integer type.
      if (u > maximum) outOfRange();
      return IntegerValue{0, u, true};
    }
    case nlohmann::json::value_t::number_integer: {
      auto i = value.get<std::int64_t>();
      // A negative value is compared with the minimum only: cast to unsigned, it would look huge
      // and fail the test against the maximum.
      if (i < minimum || (i > 0 && static_cast<std::uint64_t>(i) > maximum)) outOfRange();
      return IntegerValue{i, 0, false};
    }
    case nlohmann::json::value_t::number_float: {
      double d = value.get<double>();
      // Tested before `trunc`, which leaves an infinity unchanged and would let it pass for a
      // whole number.
      if (!std::isfinite(d)) failBeyondDouble(d);
      // Whole doubles count as integers, so 3.0 or 3e2 in a document is accepted where 3.5 is not.
      if (std::trunc(d) != d) {
        fail(JSONError::Code::typeMismatch, "expected an integer, found " + kindName(value));
      }
      if (d < 0) {
        // The minimum of every integer type is 0 or a negative power of two, so it converts exactly.
        if (d < static_cast<double>(minimum)) outOfRange();
        return IntegerValue{static_cast<std::int64_t>(d), 0, false};
      }
      // The constant is 2^64. It is tested first because converting a double that large to 64 bits
      // is undefined; only then can the value be compared with the maximum.
      if (d >= 18446744073709551616.0 || static_cast<std::uint64_t>(d) > maximum) outOfRange();
      return IntegerValue{0, static_cast<std::uint64_t>(d), true};
    }
    default:
      fail(JSONError::Code::typeMismatch, "expected an integer, found " + kindName(value));
  }
}

double requireNumber(const nlohmann::json& value) {
  // Booleans are not numbers to nlohmann, so true is refused. Integers are accepted, and beyond
  // 2^53 they may be rounded to the nearest double.
  if (!value.is_number()) fail(JSONError::Code::typeMismatch, "expected a number, found " + kindName(value));
  double number = value.get<double>();
  if (!std::isfinite(number)) failBeyondDouble(number);
  return number;
}

void failBeyondDouble(double number) {
  fail(JSONError::Code::valueOutOfRange, std::string("expected a number, found one beyond the range of a double (") +
                                             (number < 0 ? "-" : "") + "infinity)");
}

std::string describeEnumCases(const std::vector<std::string>& raws) {
  std::string text;
  // The separator goes before each entry but the first, so one entry stands alone and an empty
  // list gives empty text.
  for (std::size_t i = 0; i < raws.size(); ++i) {
    if (i > 0) text += ", ";
    text += raws[i];
  }
  return text;
}

// Takes the message of an nlohmann exception and gives it the current path, so it must be called
// while the scopes of the failing value are still open.
void failForeign(const char* what) { fail(JSONError::Code::typeMismatch, withoutExceptionPrefix(what)); }

}  // namespace detail

}  // namespace json

}  // namespace foundation
