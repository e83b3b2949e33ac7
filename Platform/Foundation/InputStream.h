#pragma once

// Input streams: byte sources read in chunks, over a file or over bytes in memory. Readers that decode
// while they read (a JSON reader, an unscrambling stream) are written against `InputStream` so that they
// work on any source.

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace foundation {

enum class StreamStatus {
  notOpen,
  opening,
  open,
  reading,
  writing,
  atEnd,
  closed,
  error,
};

// Property key of a file stream's read position, a `Number` of bytes from the start of the file; setting
// it seeks.
inline const std::string NSStreamFileCurrentOffsetKey = "NSStreamFileCurrentOffsetKey";

// A source of bytes, read in chunks after `open()`. A stream is used by one thread at a time.
class InputStream : public Object {
 public:
  // A stream over the file at `path`; opening reports a file that cannot be opened (status `error`).
  static std::shared_ptr<InputStream> withFileAtPath(const std::string& path);
  // A stream over `data`.
  static std::shared_ptr<InputStream> withData(Data data);

  virtual void open() = 0;
  virtual void close() = 0;
  // Reads up to `maxLength` bytes into `buffer`: the count read, 0 at the end, -1 on an error (then
  // `streamError()` tells it).
  virtual std::int64_t read(std::uint8_t* buffer, std::size_t maxLength) = 0;
  // Direct access to the stream's buffer, where it has one: answers whether `buffer` and `length` were
  // set.
  virtual bool getBuffer(std::uint8_t** buffer, std::size_t* length) = 0;
  virtual bool hasBytesAvailable() const = 0;
  virtual StreamStatus streamStatus() const = 0;
  virtual std::optional<NSError> streamError() const = 0;
  // A property of the stream (see `NSStreamFileCurrentOffsetKey`), none when it has no such property.
  virtual std::optional<std::any> propertyForKey(const std::string& key) const = 0;
  // Sets a property; answers whether the stream accepted it.
  virtual bool setProperty(const std::any& value, const std::string& key) = 0;
};

// Everything an open stream has left, read in chunks of `chunkSize` bytes; none when a read fails.
std::optional<Data> readToEnd(InputStream& stream, std::size_t chunkSize = 16384);

}  // namespace foundation
