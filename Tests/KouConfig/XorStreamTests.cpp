#include "KouConfig/XorStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Platform/Foundation/Number.h"
#include "Tests/KouConfig/KouConfigTestSupport.h"

namespace {

using foundation::Data;
using foundation::InputStream;
using foundation::Number;
using kouconfig::XorStream;

// A raw stream that answers at most `limit` bytes a read, as a pipe or a slow file would, and can be told
// to fail.
class ChoppyStream final : public InputStream {
 public:
  ChoppyStream(Data data, std::size_t limit) : inner_(InputStream::withData(std::move(data))), limit_(limit) {}
  void open() override { inner_->open(); }
  void close() override { inner_->close(); }
  std::int64_t read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (failNextRead) return -1;
    return inner_->read(buffer, std::min(maxLength, limit_));
  }
  bool getBuffer(std::uint8_t** buffer, std::size_t* length) override { return inner_->getBuffer(buffer, length); }
  bool hasBytesAvailable() const override { return inner_->hasBytesAvailable(); }
  foundation::StreamStatus streamStatus() const override { return inner_->streamStatus(); }
  std::optional<foundation::NSError> streamError() const override { return inner_->streamError(); }
  std::optional<std::any> propertyForKey(const std::string& key) const override { return inner_->propertyForKey(key); }
  bool setProperty(const std::any& value, const std::string& key) override { return inner_->setProperty(value, key); }

  bool failNextRead = false;

 private:
  std::shared_ptr<InputStream> inner_;
  std::size_t limit_;
};

Data sample() {
  Data data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<std::uint8_t>((i * 37) % 251));
  return data;
}

TEST(XorStreamTest, UnscramblingDoesNotDependOnHowReadsAreCut) {
  Data plain = sample();
  Data scrambled = kouconfigtest::scrambled(plain);
  ASSERT_NE(scrambled, plain);
  for (std::size_t rawLimit : {1u, 7u, 63u, 64u, 65u, 1000u}) {
    for (std::size_t chunk : {1u, 5u, 64u, 200u, 4096u}) {
      XorStream stream(std::make_shared<ChoppyStream>(scrambled, rawLimit));
      stream.open();
      EXPECT_EQ(foundation::readToEnd(stream, chunk), plain) << "raw " << rawLimit << ", chunk " << chunk;
      EXPECT_EQ(stream.keyOffset(), static_cast<std::int64_t>(plain.size()));
    }
  }
}

TEST(XorStreamTest, ASeekKeepsTheKeyAlignedWithTheFilePosition) {
  Data plain = sample();
  XorStream stream(InputStream::withData(kouconfigtest::scrambled(plain)));
  stream.open();
  ASSERT_TRUE(stream.setProperty(Number(130), foundation::NSStreamFileCurrentOffsetKey));
  EXPECT_EQ(stream.keyOffset(), 130);
  EXPECT_EQ(foundation::readToEnd(stream), Data(plain.begin() + 130, plain.end()));
  // A seek the raw stream refuses leaves the key position alone.
  EXPECT_FALSE(stream.setProperty(Number(5000), foundation::NSStreamFileCurrentOffsetKey));
  EXPECT_EQ(stream.keyOffset(), static_cast<std::int64_t>(plain.size()));
}

TEST(XorStreamTest, ForwardsEverythingButReadingAndOffersNoBuffer) {
  auto raw = std::make_shared<ChoppyStream>(Data{1, 2, 3}, 10);
  XorStream stream(raw);
  EXPECT_EQ(stream.streamStatus(), foundation::StreamStatus::notOpen);
  stream.open();
  EXPECT_EQ(stream.streamStatus(), foundation::StreamStatus::open);
  std::uint8_t* buffer = nullptr;
  std::size_t length = 0;
  EXPECT_TRUE(raw->getBuffer(&buffer, &length));
  EXPECT_FALSE(stream.getBuffer(&buffer, &length));

  // A read error is answered as it is and does not move the key.
  raw->failNextRead = true;
  std::uint8_t byte = 0;
  EXPECT_EQ(stream.read(&byte, 1), -1);
  EXPECT_EQ(stream.keyOffset(), 0);
  stream.close();
  EXPECT_EQ(stream.streamStatus(), foundation::StreamStatus::closed);
}

TEST(XorStreamTest, ScramblesWithTheBuildsKeyAndIsItsOwnInverseAtAnyOffset) {
  // Zeros scrambled are the key itself.
  Data zeros(2 * XorStream::kKeyLength, 0);
  XorStream::scramble(zeros);
  Data key = kouconfigtest::buildKey();
  ASSERT_EQ(key.size(), XorStream::kKeyLength);
  EXPECT_EQ(Data(zeros.begin(), zeros.begin() + 64), key);
  EXPECT_EQ(Data(zeros.begin() + 64, zeros.end()), key);

  Data plain = sample();
  Data data = plain;
  XorStream::scramble(data, 17);
  EXPECT_EQ(data, kouconfigtest::scrambled(plain, 17));
  XorStream::scramble(data, 17);
  EXPECT_EQ(data, plain);
  // The scramble at offset 64 is the scramble at 0: the key repeats every 64 bytes.
  Data a = plain;
  Data b = plain;
  XorStream::scramble(a, 0);
  XorStream::scramble(b, 64);
  EXPECT_EQ(a, b);
}

}  // namespace
