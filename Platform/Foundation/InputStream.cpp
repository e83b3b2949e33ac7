/*
 * Provides the two concrete byte streams behind `InputStream`, one over a POSIX file descriptor
 * and one over bytes held in memory, and a helper that drains any stream. Both start as `notOpen`,
 * deliver bytes only while `open`, and turn to `atEnd` when a read of non-zero length finds
 * nothing left. Setting the offset property moves the read position and makes a stream at its end
 * readable again. Once closed or failed, a stream stays that way, because `open` acts only on one
 * that was never opened.
 */
#include "Platform/Foundation/InputStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Number.h"

namespace foundation {

namespace {

// The offset a property value names, when it is a non-negative integral `Number`.
std::optional<std::int64_t> offsetValue(const std::any& value) {
  // The cast matches a held `Number` exactly, so a plain `int` inside the `std::any` gives none; a
  // Boolean is refused too, so true never means offset 1.
  const auto* number = std::any_cast<Number>(&value);
  if (!number || number->isBool()) return std::nullopt;
  if (number->isDouble()) {
    double d = number->doubleValue();
    // Only whole values pass: 4.0 gives 4, while 4.5 and -1.0 give none.
    if (d < 0 || d != static_cast<double>(static_cast<std::int64_t>(d))) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  if (*number < Number(0)) return std::nullopt;
  // An unsigned value above the signed maximum has no `int64_t` form, so it is refused before the
  // conversion.
  if (*number > Number(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return number->int64Value();
}

class FileInputStream final : public InputStream {
 public:
  explicit FileInputStream(std::string path) : path_(std::move(path)) {}
  ~FileInputStream() override { close(); }

  void open() override {
    // A second call, or one after `close`, changes nothing, so a descriptor already held is never
    // overwritten and leaked.
    if (status_ != StreamStatus::notOpen) return;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      // `errno` is read as the argument, before `fail` makes any system call that could change it.
      fail(errno, "Cannot open");
      return;
    }
    status_ = StreamStatus::open;
  }

  void close() override {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    // An error survives closing, so its status can still be read afterwards; a stream closed
    // before it was opened can still be opened.
    if (status_ != StreamStatus::notOpen && status_ != StreamStatus::error) status_ = StreamStatus::closed;
  }

  std::int64_t read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (status_ == StreamStatus::atEnd) return 0;
    if (status_ != StreamStatus::open || fd_ < 0) return -1;
    for (;;) {
      ssize_t count = ::read(fd_, buffer, maxLength);
      // A signal interrupted the call before any byte arrived, so the same read is made again.
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        fail(errno, "Cannot read");
        return -1;
      }
      // A read of zero bytes also answers 0, which says nothing about the end of the file.
      if (count == 0 && maxLength > 0) status_ = StreamStatus::atEnd;
      return count;
    }
  }

  bool getBuffer(std::uint8_t**, std::size_t*) override { return false; }
  bool hasBytesAvailable() const override { return status_ == StreamStatus::open; }
  StreamStatus streamStatus() const override { return status_; }
  std::optional<NSError> streamError() const override { return error_; }

  std::optional<std::any> propertyForKey(const std::string& key) const override {
    if (key != NSStreamFileCurrentOffsetKey || fd_ < 0) return std::nullopt;
    off_t offset = ::lseek(fd_, 0, SEEK_CUR);
    if (offset < 0) return std::nullopt;
    return std::any(Number(static_cast<std::int64_t>(offset)));
  }

  bool setProperty(const std::any& value, const std::string& key) override {
    if (key != NSStreamFileCurrentOffsetKey || fd_ < 0) return false;
    auto offset = offsetValue(value);
    // `lseek` accepts a position past the end of the file; the next read then answers 0.
    if (!offset || ::lseek(fd_, static_cast<off_t>(*offset), SEEK_SET) < 0) return false;
    if (status_ == StreamStatus::atEnd) status_ = StreamStatus::open;
    return true;
  }

 private:
  void fail(int code, const char* operation) {
    // The descriptor is released at once, so later reads answer -1 and the offset property becomes
    // unavailable.
    error_ = posixError(code, path_, operation);
    status_ = StreamStatus::error;
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  std::string path_;
  int fd_ = -1;
  StreamStatus status_ = StreamStatus::notOpen;
  std::optional<NSError> error_;
};

class DataInputStream final : public InputStream {
 public:
  explicit DataInputStream(Data data) : data_(std::move(data)) {}

  void open() override {
    if (status_ == StreamStatus::notOpen) status_ = StreamStatus::open;
  }
  void close() override {
    if (status_ != StreamStatus::notOpen) status_ = StreamStatus::closed;
  }

  std::int64_t read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (status_ == StreamStatus::atEnd) return 0;
    if (status_ != StreamStatus::open) return -1;
    // `position_` never exceeds the size, so the subtraction cannot wrap. Ten bytes read four at a
    // time give 4, 4, 2 and then 0.
    std::size_t count = std::min(maxLength, data_.size() - position_);
    if (count > 0) std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    if (count == 0 && maxLength > 0) status_ = StreamStatus::atEnd;
    return static_cast<std::int64_t>(count);
  }

  bool getBuffer(std::uint8_t** buffer, std::size_t* length) override {
    // The answer covers the unread bytes and does not advance the position; the pointer aims into
    // `data_`, so it is good only while the stream lives.
    if (status_ != StreamStatus::open || !buffer || !length) return false;
    *buffer = data_.data() + position_;
    *length = data_.size() - position_;
    return true;
  }
  bool hasBytesAvailable() const override { return status_ == StreamStatus::open; }
  StreamStatus streamStatus() const override { return status_; }
  std::optional<NSError> streamError() const override { return std::nullopt; }

  std::optional<std::any> propertyForKey(const std::string& key) const override {
    if (key != NSStreamFileCurrentOffsetKey) return std::nullopt;
    return std::any(Number(static_cast<std::uint64_t>(position_)));
  }
  bool setProperty(const std::any& value, const std::string& key) override {
    if (key != NSStreamFileCurrentOffsetKey) return false;
    auto offset = offsetValue(value);
    // An offset equal to the size is accepted and means the end; unlike the file stream, this one
    // refuses anything beyond.
    if (!offset || static_cast<std::uint64_t>(*offset) > data_.size()) return false;
    position_ = static_cast<std::size_t>(*offset);
    if (status_ == StreamStatus::atEnd) status_ = StreamStatus::open;
    return true;
  }

 private:
  Data data_;
  std::size_t position_ = 0;
  StreamStatus status_ = StreamStatus::notOpen;
};

}  // namespace

std::shared_ptr<InputStream> InputStream::withFileAtPath(const std::string& path) {
  return std::make_shared<FileInputStream>(path);
}

std::shared_ptr<InputStream> InputStream::withData(Data data) {
  return std::make_shared<DataInputStream>(std::move(data));
}

std::optional<Data> readToEnd(InputStream& stream, std::size_t chunkSize) {
  // A chunk of zero bytes would make each read answer 0, which the loop takes for the end.
  chunkSize = std::max<std::size_t>(chunkSize, 1);
  Data result;
  std::vector<std::uint8_t> chunk(chunkSize);
  for (;;) {
    std::int64_t count = stream.read(chunk.data(), chunk.size());
    // Bytes gathered before the failure are dropped. A stream that is not open also ends here,
    // since its read answers -1.
    if (count < 0) return std::nullopt;
    if (count == 0) return result;
    result.insert(result.end(), chunk.begin(),
                  chunk.begin() + std::min<std::int64_t>(count, static_cast<std::int64_t>(chunk.size())));
  }
}

}  // namespace foundation
