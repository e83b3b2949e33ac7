#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/InputStream.h"
#include "Platform/Foundation/Values.h"

namespace kouconfig {

// Unscrambles a stream scrambled with the repeating 64-byte defaults key while it is read: the byte at
// file position p is XORed with key[p mod 64], so the result does not depend on how the reads are cut.
// Everything but reading is forwarded to the wrapped stream. Used by one thread at a time, like any
// stream.
class XorStream final : public foundation::InputStream {
 public:
  // Length of the defaults key.
  static constexpr std::size_t kKeyLength = 64;

  // A stream that unscrambles `rawStream` (not null) from key position 0.
  explicit XorStream(std::shared_ptr<foundation::InputStream> rawStream);

  // Scrambles (or, being its own inverse, unscrambles) `data` in place as if it stood at file position
  // `keyOffset`: what a writer of scrambled defaults files uses.
  static void scramble(foundation::Data& data, std::int64_t keyOffset = 0);

  const std::shared_ptr<foundation::InputStream>& rawStream() const { return rawStream_; }
  // The key position of the next byte to be read.
  std::int64_t keyOffset() const { return keyOffset_; }

  void open() override { rawStream_->open(); }
  void close() override { rawStream_->close(); }
  // Reads from the raw stream and unscrambles what it got. A read error (-1) is answered as it is and
  // leaves the key position alone.
  std::int64_t read(std::uint8_t* buffer, std::size_t maxLength) override;
  // There is no direct access to unscrambled bytes: always false.
  bool getBuffer(std::uint8_t** buffer, std::size_t* length) override;
  bool hasBytesAvailable() const override { return rawStream_->hasBytesAvailable(); }
  foundation::StreamStatus streamStatus() const override { return rawStream_->streamStatus(); }
  std::optional<foundation::NSError> streamError() const override { return rawStream_->streamError(); }
  std::optional<std::any> propertyForKey(const std::string& key) const override {
    return rawStream_->propertyForKey(key);
  }
  // Forwarded; a seek (`NSStreamFileCurrentOffsetKey`) that the raw stream accepts moves the key position
  // with it.
  bool setProperty(const std::any& value, const std::string& key) override;

 private:
  std::shared_ptr<foundation::InputStream> rawStream_;
  std::int64_t keyOffset_ = 0;
};

}  // namespace kouconfig
