#include "Platform/Foundation/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "Platform/Foundation/Detail/UTF8.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"

namespace foundation {

namespace {

// Decodes one code point at `i`; none when the bytes there are not well-formed UTF-8.
std::optional<char32_t> decodeUTF8(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  i += length;
  return value;
}

NSError encodingError(const std::string& path) {
  std::string what = path.empty() ? std::string("The text") : "The file \"" + path + "\"";
  return NSError(NSCocoaErrorDomain, NSFileReadUnknownStringEncodingError,
                 AnyDictionary{{NSLocalizedDescriptionKey, what + " is not in a text encoding that can be read"},
                               {NSFilePathErrorKey, path}});
}

std::string decodeUTF16(std::string_view bytes, bool bigEndian, const std::string& path) {
  if (bytes.size() % 2 != 0) throw encodingError(path);
  auto unit = [&](std::size_t k) -> char32_t {
    auto a = static_cast<unsigned char>(bytes[k]);
    auto b = static_cast<unsigned char>(bytes[k + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::string out;
  for (std::size_t k = 0; k < bytes.size(); k += 2) {
    char32_t c = unit(k);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (k + 2 >= bytes.size()) throw encodingError(path);
      char32_t low = unit(k + 2);
      if (low < 0xDC00 || low > 0xDFFF) throw encodingError(path);
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      k += 2;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      throw encodingError(path);
    }
    detail::appendUTF8(out, c);
  }
  return out;
}

std::string decodeUTF32(std::string_view bytes, bool bigEndian, const std::string& path) {
  if (bytes.size() % 4 != 0) throw encodingError(path);
  std::string out;
  for (std::size_t k = 0; k < bytes.size(); k += 4) {
    char32_t c = 0;
    for (int j = 0; j < 4; ++j) {
      auto b = static_cast<unsigned char>(bytes[k + (bigEndian ? j : 3 - j)]);
      c = (c << 8) | b;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) throw encodingError(path);
    detail::appendUTF8(out, c);
  }
  return out;
}

bool isWhitespaceOrNewline(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

bool isValidUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!decodeUTF8(text, i)) return false;
  }
  return true;
}

std::string decodeText(std::string_view bytes, const std::string& pathForErrors) {
  auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  // UTF-32 marks first: the UTF-32 little-endian mark begins with the UTF-16 one.
  if (startsWith("\x00\x00\xFE\xFF"sv)) return decodeUTF32(bytes.substr(4), true, pathForErrors);
  if (startsWith("\xFF\xFE\x00\x00"sv)) return decodeUTF32(bytes.substr(4), false, pathForErrors);
  if (startsWith("\xFE\xFF"sv)) return decodeUTF16(bytes.substr(2), true, pathForErrors);
  if (startsWith("\xFF\xFE"sv)) return decodeUTF16(bytes.substr(2), false, pathForErrors);
  if (startsWith("\xEF\xBB\xBF"sv)) bytes.remove_prefix(3);
  if (!isValidUTF8(bytes)) throw encodingError(pathForErrors);
  return std::string(bytes);
}

std::string readTextFile(const std::string& path) {
  if (containsNUL(path)) throw nulPathError(path, "Cannot read");
  errno = 0;
  auto data = FileManager::defaultManager()->contents(path);
  if (!data) throw posixError(errno != 0 ? errno : EIO, path, "Cannot read");
  return decodeText(charactersOf(*data), path);
}

std::string trimmingWhitespacesAndNewlines(std::string_view text) {
  // Find the first and one past the last code point that is not white space.
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    auto c = decodeUTF8(text, i);
    if (!c) {
      i = start + 1;
      begin = std::min(begin, start);
      end = i;
      continue;
    }
    if (!isWhitespaceOrNewline(*c)) {
      begin = std::min(begin, start);
      end = i;
    }
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

}  // namespace foundation
