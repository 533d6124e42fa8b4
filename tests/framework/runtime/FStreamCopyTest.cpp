// Copying one stream into another in blocks: what ends a copy, what fails it, and what the
// progress is told on the way.
#include "framework/runtime/FStreamCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FMemoryStream.h"

namespace {

constexpr int64_t kBlock = 65536;

std::string pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// A memory stream that can fail its reads, turn invalid or take fewer bytes than offered once
// a given number of bytes has passed; -1 never.
struct FaultyStream : FMemoryStream {
  int64_t readFailsAfter = -1;
  int64_t invalidAfter = -1;
  int64_t writeShortAfter = -1;
  int64_t moved = 0;

  int64_t read(void* buffer, int64_t count) override {
    if (readFailsAfter >= 0 && moved >= readFailsAfter) return -1;
    const int64_t got = FMemoryStream::read(buffer, count);
    if (got > 0) moved += got;
    return got;
  }
  int64_t write(const void* buffer, int64_t count) override {
    if (writeShortAfter >= 0 && moved >= writeShortAfter && count > 1) count -= 1;
    const int64_t put = FMemoryStream::write(buffer, count);
    if (put > 0) moved += put;
    return put;
  }
  bool isValid() override { return invalidAfter < 0 || moved < invalidAfter; }
};

struct BlockProgress : FCopyProgress {
  void setPosition(int64_t p) override { positions.push_back(p); }
  bool advance(int64_t bytes) override {
    told.push_back(bytes);
    return cancelOnBlock > 0 && static_cast<int>(told.size()) >= cancelOnBlock;
  }
  std::vector<int64_t> positions;
  std::vector<int64_t> told;
  int cancelOnBlock = 0;
};

std::string contentOf(FMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.getBuffer()), static_cast<size_t>(stream.getSize()));
}

}  // namespace

TEST(FStreamCopyTest, EndsOnlyAtTheRealEndOfAWholeCopy) {
  struct Case {
    const char* name;
    int64_t readFailsAfter, invalidAfter, writeShortAfter;
    int cancelOnBlock;
    FStreamCopy::Result expected;
    int64_t arrived;  // bytes in the destination afterwards
  };
  const int64_t size = 2 * kBlock + 1234;
  const Case cases[] = {
      {"whole", -1, -1, -1, 0, FStreamCopy::kCopied, size},
      {"read error after the first block", kBlock, -1, -1, 0, FStreamCopy::kFailed, kBlock},
      {"source turns invalid", -1, kBlock + 1, -1, 0, FStreamCopy::kFailed, kBlock},
      {"short write", -1, -1, kBlock, 0, FStreamCopy::kFailed, 2 * kBlock - 1},
      {"cancelled on the second block", -1, -1, -1, 2, FStreamCopy::kCanceled, 2 * kBlock},
  };
  const std::string data = pattern(static_cast<size_t>(size));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyStream in;
    ASSERT_EQ(in.write(data.data(), size), size);
    in.rewind();
    in.moved = 0;
    in.readFailsAfter = c.readFailsAfter;
    in.invalidAfter = c.invalidAfter;
    FaultyStream out;
    out.writeShortAfter = c.writeShortAfter;
    BlockProgress progress;
    progress.cancelOnBlock = c.cancelOnBlock;
    EXPECT_EQ(FStreamCopy::copyBlocks(in, out, &progress, 1), c.expected);
    ASSERT_EQ(out.getSize(), c.arrived);
    EXPECT_EQ(contentOf(out), data.substr(0, static_cast<size_t>(c.arrived)));
  }
}

TEST(FStreamCopyTest, TellsTheProgressEveryBlockOverItsDivisor) {
  const int64_t size = 3 * kBlock + 10;
  const std::string data = pattern(static_cast<size_t>(size));
  for (int64_t divisor : {int64_t{1000}, int64_t{0}}) {
    SCOPED_TRACE(divisor);
    FMemoryStream in, out;
    ASSERT_EQ(in.write(data.data(), size), size);
    in.rewind();
    BlockProgress progress;
    ASSERT_EQ(FStreamCopy::copyBlocks(in, out, &progress, divisor), FStreamCopy::kCopied);
    const int64_t d = divisor < 1 ? 1 : divisor;  // no divisor counts as 1
    EXPECT_EQ(progress.told, (std::vector<int64_t>{kBlock, kBlock, kBlock, 10}));
    EXPECT_EQ(progress.positions, (std::vector<int64_t>{kBlock / d, 2 * kBlock / d, 3 * kBlock / d, size / d}));
  }
  // Without a progress the copy is the same.
  FMemoryStream in, out;
  ASSERT_EQ(in.write(data.data(), size), size);
  in.rewind();
  EXPECT_EQ(FStreamCopy::copyBlocks(in, out, nullptr, 1), FStreamCopy::kCopied);
  EXPECT_EQ(contentOf(out), data);
}
