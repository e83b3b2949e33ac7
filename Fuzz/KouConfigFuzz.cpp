// Layers of the configuration reader from untrusted bytes. Input: one control byte (bit 0: the document is
// scrambled; bits 1-7: the largest read the raw stream answers, 0 for any), a key path up to the first
// newline, then the document.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "KouConfig/KouConfig.h"
#include "KouConfig/XorStream.h"
#include "Platform/Foundation/InputStream.h"
#include "Platform/Foundation/Values.h"

namespace {

// Answers reads in pieces of at most `limit` bytes, as a pipe would.
class ChoppyStream final : public foundation::InputStream {
 public:
  ChoppyStream(foundation::Data data, std::size_t limit)
      : inner_(foundation::InputStream::withData(std::move(data))), limit_(limit) {}
  void open() override { inner_->open(); }
  void close() override { inner_->close(); }
  std::int64_t read(std::uint8_t* buffer, std::size_t maxLength) override {
    return inner_->read(buffer, limit_ ? std::min(maxLength, limit_) : maxLength);
  }
  bool getBuffer(std::uint8_t**, std::size_t*) override { return false; }
  bool hasBytesAvailable() const override { return inner_->hasBytesAvailable(); }
  foundation::StreamStatus streamStatus() const override { return inner_->streamStatus(); }
  std::optional<foundation::NSError> streamError() const override { return inner_->streamError(); }
  std::optional<std::any> propertyForKey(const std::string& key) const override { return inner_->propertyForKey(key); }
  bool setProperty(const std::any& value, const std::string& key) override { return inner_->setProperty(value, key); }

 private:
  std::shared_ptr<foundation::InputStream> inner_;
  std::size_t limit_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  bool scrambled = data[0] & 1;
  std::size_t limit = data[0] >> 1;
  const char* rest = foundation::charactersOf(data + 1, size - 1).data();
  std::size_t restSize = size - 1;
  const char* newline = static_cast<const char*>(std::memchr(rest, '\n', restSize));
  std::string key = newline ? std::string(rest, newline) : std::string();
  const char* document = newline ? newline + 1 : rest;
  foundation::Data bytes(document, rest + restSize);
  if (scrambled) kouconfig::XorStream::scramble(bytes);

  std::shared_ptr<foundation::InputStream> stream = std::make_shared<ChoppyStream>(bytes, limit);
  if (scrambled) stream = std::make_shared<kouconfig::XorStream>(stream);
  kouconfig::KouConfigData layer = kouconfig::KouConfigData::fromStream(*stream);
  (void)kouconfig::valueAtKeyPath(layer.data, key);
  return 0;
}
