/*
 * Checks input streams over a file and over bytes in memory, following their status from notOpen
 * through open and atEnd to closed, or to error. A stream has to be opened before it gives any
 * data, and both kinds can be moved by setting the current offset property. The tests drain
 * streams with readToEnd, whose empty result means that reading failed.
 */
#include "Platform/Foundation/InputStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/Foundation/Number.h"
#include "Tests/Support/TempFolder.h"

namespace {

using foundation::InputStream;
using foundation::NSStreamFileCurrentOffsetKey;
using foundation::Number;
using foundation::StreamStatus;

std::string text(const foundation::Data& data) { return std::string(data.begin(), data.end()); }

TEST(InputStreamTest, FileStreamsReadInChunksAndSeek) {
  testsupport::TempFolder folder("stream");
  auto path = folder.write("file", "0123456789");
  auto stream = InputStream::withFileAtPath(path);
  EXPECT_EQ(stream->streamStatus(), StreamStatus::notOpen);
  stream->open();
  EXPECT_EQ(stream->streamStatus(), StreamStatus::open);
  // A chunk size of 3 does not divide the 10 bytes, so the last chunk is a short one and must
  // still arrive.
  EXPECT_EQ(text(*foundation::readToEnd(*stream, 3)), "0123456789");
  EXPECT_EQ(stream->streamStatus(), StreamStatus::atEnd);

  // Moving the offset makes a stream that was at its end readable again: from offset 4, six of the
  // ten bytes remain.
  EXPECT_TRUE(stream->setProperty(Number(4), NSStreamFileCurrentOffsetKey));
  EXPECT_EQ(std::any_cast<Number>(*stream->propertyForKey(NSStreamFileCurrentOffsetKey)), Number(4));
  EXPECT_EQ(text(*foundation::readToEnd(*stream)), "456789");
  // A negative offset is refused, and so is an offset that is not held as a Number, even if its
  // text is numeric.
  EXPECT_FALSE(stream->setProperty(Number(-1), NSStreamFileCurrentOffsetKey));
  EXPECT_FALSE(stream->setProperty(std::string("4"), NSStreamFileCurrentOffsetKey));
  stream->close();
  EXPECT_EQ(stream->streamStatus(), StreamStatus::closed);
}

TEST(InputStreamTest, AFileThatCannotBeOpenedIsAnErrorStatus) {
  auto stream = InputStream::withFileAtPath("/nonexistent/mosaicore/file");
  stream->open();
  EXPECT_EQ(stream->streamStatus(), StreamStatus::error);
  ASSERT_TRUE(stream->streamError());
  // The error carries the errno value of the failed open.
  EXPECT_EQ(stream->streamError()->code, ENOENT);
  std::uint8_t byte;
  EXPECT_EQ(stream->read(&byte, 1), -1);

  // A folder opens but cannot be read.
  auto folder = InputStream::withFileAtPath(std::filesystem::temp_directory_path().string());
  folder->open();
  EXPECT_FALSE(foundation::readToEnd(*folder));
  EXPECT_EQ(folder->streamStatus(), StreamStatus::error);
}

TEST(InputStreamTest, DataStreamsOfferTheirBuffer) {
  auto stream = InputStream::withData({'a', 'b', 'c'});
  std::uint8_t* buffer = nullptr;
  std::size_t length = 0;
  EXPECT_FALSE(stream->getBuffer(&buffer, &length));  // not open yet
  stream->open();
  ASSERT_TRUE(stream->getBuffer(&buffer, &length));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "abc");
  // Getting the buffer did not consume anything, so reading still starts at the first byte.
  EXPECT_EQ(text(*foundation::readToEnd(*stream, 1)), "abc");
  // Offset 4 lies beyond the three bytes and is refused, while offset 1 leaves "bc".
  EXPECT_FALSE(stream->setProperty(Number(4), NSStreamFileCurrentOffsetKey));
  EXPECT_TRUE(stream->setProperty(Number(1), NSStreamFileCurrentOffsetKey));
  EXPECT_EQ(text(*foundation::readToEnd(*stream)), "bc");
}

}  // namespace
